"""The account identity record, the recovery code and the recovery
envelope, written from their rules with libsodium (PyNaCl), PyCryptodome and
argon2-cffi."""

import base64
import hashlib
import json

import argon2.low_level
import nacl.exceptions
import nacl.signing
from Cryptodome.Cipher import AES
from Cryptodome.Hash import SHA256
from Cryptodome.Protocol.KDF import HKDF

from b64 import b64, b64decode_strict
from canonical import canonical_json, compact_json

CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"
RFC4648 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"
TO_CROCKFORD = str.maketrans(RFC4648, CROCKFORD)
FROM_CROCKFORD = str.maketrans(CROCKFORD, RFC4648)

CURRENT_KDF = {
    "name": "hkdf-sha256",
    "version": 1,
    "input": "256-bit-recovery-secret",
    "salt_bytes": 32,
    "info": "vesk-e2ee-recovery-kek-v2",
    "output_bytes": 32,
}
ARGON2ID_KDF = {
    "name": "argon2id",
    "version": 19,
    "input": "256-bit-recovery-secret",
    "memory_kib": 65536,
    "iterations": 3,
    "parallelism": 1,
    "output_bytes": 32,
}


class RecoveryError(ValueError):
    pass


def account_identity_record(seed):
    public = nacl.signing.SigningKey(seed).verify_key.encode()
    return compact_json({"private_key": b64(seed), "public_key": b64(public)})


def _checksum(secret):
    return hashlib.sha256(b"vesk-recovery-code-v1\x00" + secret).digest()[:2]


def format_code(secret):
    if len(secret) != 32:
        raise RecoveryError("invalid secret")
    text = base64.b32encode(secret + _checksum(secret)).decode("ascii").rstrip("=").translate(TO_CROCKFORD)
    return "-".join(text[i:i + 5] for i in range(0, len(text), 5))


def parse_code(typed):
    cleaned = "".join(ch for ch in typed.upper() if not ch.isspace() and ch != "-")
    cleaned = cleaned.replace("O", "0").replace("I", "1").replace("L", "1")
    if len(cleaned) != 55:
        raise RecoveryError("invalid recovery code length")
    if any(ch not in CROCKFORD for ch in cleaned):
        raise RecoveryError("invalid recovery code")
    # The three bits after the 272 of data must be zero.
    if CROCKFORD.index(cleaned[-1]) & 0b111:
        raise RecoveryError("invalid recovery code padding")
    data = base64.b32decode(cleaned.translate(FROM_CROCKFORD) + "=")
    secret, checksum = data[:32], data[32:]
    if _checksum(secret) != checksum:
        raise RecoveryError("invalid recovery code checksum")
    return secret


def _kdf_kind(descriptor):
    text = canonical_json(descriptor)
    if text == canonical_json(CURRENT_KDF):
        return "hkdf"
    if text == canonical_json(ARGON2ID_KDF):
        return "argon2id"
    return None


def derive(secret, salt, descriptor):
    if len(secret) != 32 or len(salt) != 32:
        raise RecoveryError("invalid recovery KDF input")
    kind = _kdf_kind(descriptor)
    if kind == "hkdf":
        return HKDF(secret, 32, salt, SHA256, context=b"vesk-e2ee-recovery-kek-v2")
    if kind == "argon2id":
        return argon2.low_level.hash_secret_raw(secret, salt, time_cost=3, memory_cost=65536, parallelism=1,
                                                hash_len=32, type=argon2.low_level.Type.ID, version=19)
    raise RecoveryError("unsupported recovery KDF")


def _bound(context, user_id, public_text, version, kdf, salt, nonce):
    return {"context": context, "user_id": user_id, "account_identity_public_key": public_text, "version": version,
            "kdf": kdf, "salt": salt, "nonce": nonce}


def encryption_aad(user_id, public_text, version, kdf, salt, nonce):
    return canonical_json(_bound("vesk-e2ee-recovery-envelope-v1-aead", user_id, public_text, version, kdf, salt,
                                 nonce))


def signed_payload(user_id, public_text, version, kdf, salt, nonce, envelope):
    payload = _bound("vesk-e2ee-recovery-envelope-v1", user_id, public_text, version, kdf, salt, nonce)
    payload["envelope"] = envelope
    return canonical_json(payload)


def create_envelope(seed, user_id, secret, salt, nonce, kdf=None, signing_user_id=None):
    """An envelope; `signing_user_id` signs (and binds) another user id."""
    kdf = CURRENT_KDF if kdf is None else kdf
    bound_user = user_id if signing_user_id is None else signing_user_id
    signing_key = nacl.signing.SigningKey(seed)
    public_text = b64(signing_key.verify_key.encode())
    salt_text, nonce_text = b64(salt), b64(nonce)
    plaintext = canonical_json({"context": "vesk-e2ee-account-seed-v1", "protocol_version": 4,
                                "account_identity_private_key": b64(seed),
                                "account_identity_public_key": public_text})
    cipher = AES.new(derive(secret, salt, kdf), AES.MODE_GCM, nonce=nonce)
    cipher.update(encryption_aad(bound_user, public_text, 1, kdf, salt_text, nonce_text))
    ciphertext, tag = cipher.encrypt_and_digest(plaintext)
    envelope_text = b64(ciphertext + tag)
    signature = signing_key.sign(signed_payload(bound_user, public_text, 1, kdf, salt_text, nonce_text,
                                                envelope_text)).signature
    return {"version": 1, "kdf": kdf, "salt": salt_text, "nonce": nonce_text, "envelope": envelope_text,
            "signature": b64(signature)}


def open_envelope(public_text, envelope, secret, user_id):
    """The recovered seed, checked the way the client checks it."""
    kdf = envelope.get("kdf") if isinstance(envelope.get("kdf"), dict) else {}
    version = int(str(envelope.get("version", 0)))
    if _kdf_kind(kdf) is None or version <= 0 or len(b64decode_strict(envelope.get("signature", ""))) != 64:
        raise RecoveryError("unsupported recovery envelope")
    public = b64decode_strict(public_text)
    salt = b64decode_strict(envelope["salt"])
    nonce = b64decode_strict(envelope["nonce"])
    sealed = b64decode_strict(envelope["envelope"])
    try:
        nacl.signing.VerifyKey(public).verify(
            signed_payload(user_id, b64(public), version, kdf, envelope["salt"], envelope["nonce"],
                           envelope["envelope"]), b64decode_strict(envelope["signature"]))
    except nacl.exceptions.BadSignatureError:
        raise RecoveryError("invalid recovery envelope signature") from None
    cipher = AES.new(derive(secret, salt, kdf), AES.MODE_GCM, nonce=nonce)
    cipher.update(encryption_aad(user_id, b64(public), version, kdf, envelope["salt"], envelope["nonce"]))
    try:
        plaintext = cipher.decrypt_and_verify(sealed[:-16], sealed[-16:])
    except ValueError:
        raise RecoveryError("invalid recovery code or envelope") from None
    sealed_seed = json.loads(plaintext.decode("utf-8"))
    if (sealed_seed.get("context") != "vesk-e2ee-account-seed-v1" or sealed_seed.get("protocol_version") != 4
            or sealed_seed.get("account_identity_public_key") != b64(public)):
        raise RecoveryError("invalid recovery plaintext")
    seed = b64decode_strict(sealed_seed["account_identity_private_key"])
    if nacl.signing.SigningKey(seed).verify_key.encode() != public:
        raise RecoveryError("recovered identity does not match account")
    return seed
