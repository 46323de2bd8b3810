"""The v5 group layer written from the protocol's rules: the roster hash,
the sender-key chain, the header and distribution, and a whole group body
in either direction over the pairwise sessions."""

import hashlib
import json

import nacl.exceptions
import nacl.signing
from Cryptodome.Cipher import AES
from Cryptodome.Hash import HMAC, SHA256

import pairwise
from b64 import b64, b64decode_strict
from canonical import canonical_json

SCHEME = "sender-key-ratchet-aes-gcm-v5"
HEADER_KEYS = ["version", "scheme", "context", "group_id", "roster_hash", "sender_user_id", "sender_device_id",
               "sender_key_id", "iteration", "client_message_id", "message_type"]
BINDING_KEYS = ["group_id", "roster_hash", "sender_user_id", "sender_device_id", "sender_key_id", "iteration",
                "client_message_id"]


def roster_hash(group_id, members):
    """Over the members by user id and each one's devices by identifier."""
    listed = []
    for member in sorted(members, key=lambda m: int(m["user_id"])):
        devices = [{"id": d["id"], "device_fingerprint": d["device_fingerprint"],
                    "identity_public_key": d["identity_public_key"], "signing_public_key": d["signing_public_key"],
                    "registration_id": d["registration_id"]}
                   for d in sorted(member["devices"], key=lambda d: d["id"].encode("utf-16-be"))]
        listed.append({"user_id": int(member["user_id"]),
                       "account_identity_public_key": member["account_identity_public_key"],
                       "account_identity_fingerprint": member["account_identity_fingerprint"], "devices": devices})
    text = canonical_json({"version": 5, "group_id": group_id, "members": listed})
    return b64(hashlib.sha256(text).digest())


def derive(chain_key, label, iteration):
    return HMAC.new(chain_key, ("vesk-group-sender-key-v1|%s|%d" % (label, iteration)).encode("ascii"),
                    SHA256).digest()


def key_id(chain_key, group_id, roster, device_id):
    digest = hashlib.sha256(b"vesk-group-sender-key-id-v1" + chain_key + group_id.encode("utf-8")
                            + roster.encode("utf-8") + device_id.encode("utf-8")).digest()
    return b64(digest[:18])


def delivery_aad(header, target_user_id):
    return canonical_json({"context": "vesk-group-sender-key-delivery-v1", "group_header": header,
                           "target_user_id": target_user_id})


def distribution(header, chain_key):
    payload = {key: header[key] for key in BINDING_KEYS}
    payload.update({"version": 1, "context": "vesk-group-sender-key-distribution-v1", "chain_key": b64(chain_key)})
    return payload


def _signed_bytes(bundle, ciphertext, iv):
    part = {key: value for key, value in bundle.items() if key != "sender_signature"}
    part["ciphertext"] = ciphertext
    part["iv"] = iv
    return canonical_json(part)


def send(key_set, fields, members, random, now_micros):
    """A group body from key set P: a new chain at iteration 0, one
    distribution per claimed device (each a new X3DH session), signed."""
    chain_key = random.bytes(32)
    header = {"version": 5, "scheme": SCHEME, "context": "vesk-group-message-v5", "group_id": fields["group_id"],
              "roster_hash": fields["roster_hash"], "sender_user_id": fields["sender_user_id"],
              "sender_device_id": key_set["device_id"],
              "sender_key_id": key_id(chain_key, fields["group_id"], fields["roster_hash"], key_set["device_id"]),
              "iteration": 0, "client_message_id": fields["client_message_id"],
              "message_type": fields["message_type"].strip().lower()}
    nonce = random.bytes(12)
    cipher = AES.new(derive(chain_key, "message", 0), AES.MODE_GCM, nonce=nonce)
    cipher.update(canonical_json(header))
    sealed, tag = cipher.encrypt_and_digest(fields["plaintext"].encode("utf-8"))
    ciphertext, iv = b64(sealed + tag), b64(nonce)
    payload = canonical_json(distribution(header, chain_key))
    distributions = {}
    recipients = []
    for member in members:
        entries = {}
        for device in member["devices"]:
            state, initial, _, _ = pairwise.initiate(key_set, fields["sender_user_id"], member["account_key"], device,
                                                     member["user_id"], now_micros, random)
            ratchet = state.encrypt(delivery_aad(header, member["user_id"]), payload, random, now_micros)
            device_id = device.get("id") or device.get("device_id")
            entries[device_id] = {"initial": initial, "ratchet": ratchet}
            recipients.append(device_id)
        if entries:
            distributions[str(member["user_id"])] = entries
    signing = nacl.signing.SigningKey(b64decode_strict(key_set["signing"]["private_key"]))
    bundle = dict(header)
    bundle["sender_signing_public_key"] = b64(signing.verify_key.encode())
    bundle["recipient_device_ids"] = sorted(recipients, key=lambda text: text.encode("utf-16-be"))
    bundle["distributions"] = distributions
    bundle["sender_signature"] = b64(signing.sign(_signed_bytes(bundle, ciphertext, iv)).signature)
    return {"ciphertext": ciphertext, "iv": iv, "scheme": SCHEME, "client_message_id": fields["client_message_id"],
            "e2ee_bundle": bundle}


def receive(body, key_set, user_id, random, now_micros):
    """Device P opens a group message that starts its session with the
    sender: the signature under the accepted sender bundle's key, the
    distribution bound to the header, the message under its chain key."""
    bundle = body["e2ee_bundle"]
    header = {key: bundle.get(key) for key in HEADER_KEYS}
    entry = bundle["distributions"][str(user_id)][key_set["device_id"]]
    state, key_set, _, _, sender = pairwise.accept(entry["initial"], key_set, user_id, now_micros)
    signing_key = entry["initial"]["sender_device"]["signing_public_key"]
    verified = signing_key == bundle["sender_signing_public_key"]
    try:
        nacl.signing.VerifyKey(b64decode_strict(signing_key)).verify(
            _signed_bytes(bundle, body["ciphertext"], body["iv"]), b64decode_strict(bundle["sender_signature"]))
    except nacl.exceptions.BadSignatureError:
        verified = False
    delivered = json.loads(state.decrypt(delivery_aad(header, user_id), entry["ratchet"], random, now_micros))
    bound = all(delivered.get(key) == header[key] for key in BINDING_KEYS) and delivered.get("version") == 1
    chain_key = b64decode_strict(delivered["chain_key"])
    sealed = b64decode_strict(body["ciphertext"])
    cipher = AES.new(derive(chain_key, "message", header["iteration"]), AES.MODE_GCM,
                     nonce=b64decode_strict(body["iv"]))
    cipher.update(canonical_json(header))
    plaintext = cipher.decrypt_and_verify(sealed[:-16], sealed[-16:])
    return {"plaintext": plaintext.decode("utf-8"), "sender_device_id": sender, "signature_verified": verified,
            "distribution_bound": bound, "state": state.to_json(), "key_set": key_set}
