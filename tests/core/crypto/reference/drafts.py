"""Cloud drafts sealed under the account identity seed, from their rules."""

import json

from Cryptodome.Cipher import AES
from Cryptodome.Hash import SHA256
from Cryptodome.Protocol.KDF import HKDF

from b64 import b64, b64decode_strict
from canonical import compact_json

LABEL = "vesk-cloud-draft-v1:"


def _key(seed, conversation_id):
    # No salt: RFC 5869's zeros.
    return HKDF(seed, 32, b"", SHA256, context=(LABEL + conversation_id).encode("utf-8"))


def _aad(user_id, conversation_id):
    return ("%s%d:%s" % (LABEL, user_id, conversation_id)).encode("utf-8")


def seal(draft, seed, user_id, conversation_id, nonce):
    cipher = AES.new(_key(seed, conversation_id), AES.MODE_GCM, nonce=nonce)
    cipher.update(_aad(user_id, conversation_id))
    ciphertext, tag = cipher.encrypt_and_digest(compact_json(draft))
    return {"version": 1, "nonce": b64(nonce), "ciphertext": b64(ciphertext), "mac": b64(tag)}


def open_(sealed, seed, user_id, conversation_id):
    version = sealed.get("version")
    if not isinstance(version, (int, float)) or int(version) != 1:
        raise ValueError("unsupported_draft_encryption")
    cipher = AES.new(_key(seed, conversation_id), AES.MODE_GCM, nonce=b64decode_strict(sealed["nonce"]))
    cipher.update(_aad(user_id, conversation_id))
    plaintext = cipher.decrypt_and_verify(b64decode_strict(sealed["ciphertext"]), b64decode_strict(sealed["mac"]))
    draft = json.loads(plaintext.decode("utf-8"))
    if not isinstance(draft, dict):
        raise ValueError("invalid_cloud_draft")
    return draft
