"""The older message scheme's P-256 keys with PyCryptodome: the public JSON
Web Key, its fingerprint and sender signatures over a bundle, raw and DER."""

import base64
import hashlib
import os

from Cryptodome.Cipher import AES
from Cryptodome.Hash import SHA256
from Cryptodome.Protocol.KDF import HKDF
from Cryptodome.PublicKey import ECC
from Cryptodome.Signature import DSS

from b64 import b64
from canonical import canonical_json, compact_json


def public_jwk(key):
    point = key.pointQ
    return {
        "kty": "EC",
        "crv": "P-256",
        "x": b64(int(point.x).to_bytes(32, "big")),
        "y": b64(int(point.y).to_bytes(32, "big")),
        "ext": True,
        "key_ops": [],
    }


def fingerprint(jwk):
    normal = {"crv": "P-256", "ext": True, "key_ops": [], "kty": "EC", "x": jwk["x"], "y": jwk["y"]}
    return hashlib.sha256(compact_json(normal)).hexdigest()


def signature_payload(bundle, ciphertext, iv):
    unsigned = {k: v for k, v in bundle.items() if k != "sender_signature"}
    return canonical_json({"bundle": unsigned, "ciphertext": ciphertext, "iv": iv})


def sign_bundle(request):
    """A fresh key, its JWK and fingerprint, and two signatures of the bundle."""
    key = ECC.generate(curve="P-256")
    payload = signature_payload(request["bundle"], request["ciphertext"], request["iv"])
    digest = SHA256.new(payload)
    jwk = public_jwk(key)
    return {
        "jwk": jwk,
        "fingerprint": fingerprint(jwk),
        "raw": b64(DSS.new(key, "fips-186-3").sign(digest)),
        "der": b64(DSS.new(key, "fips-186-3", encoding="der").sign(digest)),
    }


def _b64std(data):
    return base64.b64encode(bytes(data)).decode("ascii")


def _point_of(jwk):
    def coordinate(text):
        return int.from_bytes(base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)), "big")

    return ECC.construct(curve="P-256", point_x=coordinate(jwk["x"]), point_y=coordinate(jwk["y"]))


def _wrap(content_key, reader, label):
    """The content key wrapped for a reader's key through a one-time key."""
    ephemeral = ECC.generate(curve="P-256")
    shared = int((reader.pointQ * int(ephemeral.d)).x).to_bytes(32, "big")
    wrap_key = HKDF(shared, 32, b"", SHA256, context=label.encode("utf-8"))
    nonce = os.urandom(12)
    sealed, tag = AES.new(wrap_key, AES.MODE_GCM, nonce=nonce, mac_len=16).encrypt_and_digest(content_key)
    return {"ephemeral_key": public_jwk(ephemeral), "wrapped_key": _b64std(sealed + tag), "wrap_iv": _b64std(nonce)}


def _add_wraps(bundle, wraps, content_key, keys, label):
    for member, whose in wraps.items():
        if isinstance(whose, dict):
            bundle[member] = {rid: _wrap(content_key, keys[who], label) for rid, who in whose.items()}
        else:
            bundle[member] = _wrap(content_key, keys[whose], label)


def _sign(sender, bundle, ciphertext, iv):
    digest = SHA256.new(signature_payload(bundle, ciphertext, iv))
    bundle["sender_signature"] = _b64std(DSS.new(sender, "fips-186-3").sign(digest))


def _item(spec, sender, keys):
    import chunked

    bundle = dict(spec["bundle"])
    kind = spec["kind"]
    label = spec["label"]
    content_key = os.urandom(32)
    bundle["sender_key_fingerprint"] = fingerprint(public_jwk(sender))
    _add_wraps(bundle, spec["wraps"], content_key, keys, label)
    if kind == "file":
        with open(spec["source"], "rb") as source:
            plain = source.read()
        chunk_size = int(spec["chunk_size"])
        bundle.setdefault("plaintext_size", len(plain))
        bundle.setdefault("chunk_size", chunk_size)
        bundle.setdefault("chunk_count", -(-len(plain) // chunk_size))
        prefix = os.urandom(8)
        data = chunked.seal_frames(plain, bundle, content_key, prefix, chunk_size)
        with open(spec["output"], "wb") as out:
            out.write(data)
        bundle["ciphertext_sha256"] = hashlib.sha256(data).hexdigest()
        if spec.get("upper_digest"):
            bundle["ciphertext_sha256"] = bundle["ciphertext_sha256"].upper()
        prefix_text = _b64std(prefix)
        _sign(sender, bundle, "sha256:" + bundle["ciphertext_sha256"], prefix_text)
        return {"bundle": bundle, "nonce_prefix": prefix_text}
    nonce = os.urandom(12)
    if kind == "call":
        # The reader lower-cases the signal type; so does the sender.
        aad = "\n".join([label, bundle["call_id"], bundle["signal_type"].lower(), bundle["sender_key_fingerprint"],
                         bundle["recipient_key_fingerprint"]]).encode("utf-8")
    else:
        aad = canonical_json(chunked.context_fields(bundle))
    cipher = AES.new(content_key, AES.MODE_GCM, nonce=nonce, mac_len=16)
    cipher.update(aad)
    sealed, tag = cipher.encrypt_and_digest(spec["plaintext"].encode("utf-8"))
    ciphertext, iv = _b64std(sealed + tag), _b64std(nonce)
    _sign(sender, bundle, ciphertext, iv)
    message = {"ciphertext": ciphertext, "iv": iv, "e2ee_bundle": bundle}
    if kind == "call":
        message.update({"encrypted": True, "scheme": "ecdh-p256-call-aes-gcm-v1"})
    message.update(spec.get("extra", {}))
    return {"message": message}


def legacy_items(request):
    """Items of the older scheme from one fresh sender key for the reader's
    public key ("reader") and a stranger's ("other")."""
    sender = ECC.generate(curve="P-256")
    keys = {"reader": _point_of(request["reader_jwk"]), "other": ECC.generate(curve="P-256"), "sender": sender}
    return {"sender_jwk": public_jwk(sender), "items": [_item(spec, sender, keys) for spec in request["items"]]}
