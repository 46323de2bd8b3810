"""The older message scheme's P-256 keys with PyCryptodome: the public JSON
Web Key, its fingerprint and sender signatures over a bundle, raw and DER."""

import hashlib

from Cryptodome.Hash import SHA256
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
