"""A device's key set, its public bundle and its registration body, written
from the rules of the device key material with libsodium (PyNaCl)."""

import datetime

import nacl.bindings
import nacl.exceptions
import nacl.signing
import nacl.utils
from Cryptodome.Hash import SHAKE256

from b64 import b64, b64decode_strict
from canonical import canonical_json

SIGNED_PREKEY_LIFETIME_SECONDS = 2592000
ONE_TIME_PREKEY_COUNT = 50


class SystemRandom:
    def bytes(self, n):
        return nacl.utils.random(n)


class SeededRandom:
    """A reproducible stream (SHAKE256 of the seed), for corpora only."""

    def __init__(self, seed):
        self._stream = SHAKE256.new(seed.encode("utf-8"))

    def bytes(self, n):
        return self._stream.read(n)


def random_below(random, bound):
    """Uniform in [0, bound) by rejection, without modulo bias."""
    limit = (1 << 64) - ((1 << 64) % bound)
    while True:
        value = int.from_bytes(random.bytes(8), "little")
        if value < limit:
            return value % bound


def iso_utc(micros):
    moment = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc) + datetime.timedelta(microseconds=micros)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.%fZ")


def parse_iso_micros(text):
    moment = datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=datetime.timezone.utc)
    delta = moment - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
    return (delta.days * 86400 + delta.seconds) * 1000000 + delta.microseconds


def x25519_pair(private_key):
    return {"private_key": b64(private_key), "public_key": b64(nacl.bindings.crypto_scalarmult_base(private_key))}


def ed25519_pair(seed):
    return {"private_key": b64(seed), "public_key": b64(nacl.signing.SigningKey(seed).verify_key.encode())}


def uuid_v4(random):
    raw = bytearray(random.bytes(16))
    raw[6] = (raw[6] & 0x0F) | 0x40
    raw[8] = (raw[8] & 0x3F) | 0x80
    h = raw.hex()
    return "-".join((h[0:8], h[8:12], h[12:16], h[16:20], h[20:32]))


def signed_prekey_payload(device_id, key_id, public_key, created_at, expires_at):
    return {
        "context": "vesk-x3dh-signed-prekey-v1",
        "device_id": device_id,
        "key_id": key_id,
        "public_key": public_key,
        "created_at": created_at,
        "expires_at": expires_at,
    }


def sign(seed_text, message):
    return nacl.signing.SigningKey(b64decode_strict(seed_text)).sign(message).signature


def generate_key_set(account_seed, now_micros, random):
    """A fresh key set in its stored form: signed pre-key 1, one-time 10-59."""
    device_id = uuid_v4(random)
    account = ed25519_pair(account_seed)
    identity = x25519_pair(random.bytes(32))
    signing = ed25519_pair(random.bytes(32))
    signed_prekey = x25519_pair(random.bytes(32))
    expires_micros = now_micros + SIGNED_PREKEY_LIFETIME_SECONDS * 1000000
    payload = signed_prekey_payload(device_id, 1, signed_prekey["public_key"], now_micros // 1000000,
                                    expires_micros // 1000000)
    signature = sign(signing["private_key"], canonical_json(payload))
    one_time = {str(10 + i): x25519_pair(random.bytes(32)) for i in range(ONE_TIME_PREKEY_COUNT)}
    registration_id = random_below(random, 16380) + 1
    return {
        "version": 4,
        "device_id": device_id,
        "registration_id": registration_id,
        "account_identity": account,
        "identity": identity,
        "signing": signing,
        "signed_prekey_id": 1,
        "signed_prekey": signed_prekey,
        "signed_prekey_created_at": iso_utc(now_micros),
        "signed_prekey_expires_at": iso_utc(expires_micros),
        "signed_prekey_signature": b64(signature),
        "one_time_prekeys": one_time,
        "previous_signed_prekeys": {},
        "retired_one_time_prekeys": {},
    }


def _public_of_x25519(pair):
    return b64(nacl.bindings.crypto_scalarmult_base(b64decode_strict(pair["private_key"])))


def _public_of_ed25519(pair):
    return b64(nacl.signing.SigningKey(b64decode_strict(pair["private_key"])).verify_key.encode())


def account_statement(user_id, bundle):
    return {
        "context": "vesk-e2ee-device-v1",
        "protocol_version": 4,
        "user_id": user_id,
        "device_id": bundle["device_id"],
        "registration_id": bundle["registration_id"],
        "account_identity_public_key": bundle["account_identity_public_key"],
        "identity_public_key": bundle["identity_public_key"],
        "signing_public_key": bundle["signing_public_key"],
        "signed_prekey": bundle["signed_prekey"],
    }


def public_bundle(key_set, user_id):
    signed_prekey = signed_prekey_payload(
        key_set["device_id"],
        key_set["signed_prekey_id"],
        _public_of_x25519(key_set["signed_prekey"]),
        parse_iso_micros(key_set["signed_prekey_created_at"]) // 1000000,
        parse_iso_micros(key_set["signed_prekey_expires_at"]) // 1000000,
    )
    signed_prekey["signature"] = key_set["signed_prekey_signature"]
    bundle = {
        "protocol_version": 4,
        "device_id": key_set["device_id"],
        "registration_id": key_set["registration_id"],
        "account_identity_public_key": _public_of_ed25519(key_set["account_identity"]),
        "identity_public_key": _public_of_x25519(key_set["identity"]),
        "signing_public_key": _public_of_ed25519(key_set["signing"]),
        "signed_prekey": signed_prekey,
    }
    statement = canonical_json(account_statement(user_id, bundle))
    bundle["account_signature"] = b64(sign(key_set["account_identity"]["private_key"], statement))
    return bundle


def one_time_prekey_statement(device_id, prekeys):
    return {"context": "vesk-x3dh-one-time-prekeys-v1", "device_id": device_id, "prekeys": prekeys}


def registration_body(key_set, recovery, user_id):
    body = public_bundle(key_set, user_id)
    prekeys = [
        {"key_id": int(key_id), "public_key": _public_of_x25519(pair)}
        for key_id, pair in sorted(key_set["one_time_prekeys"].items(), key=lambda item: int(item[0]))
    ]
    statement = canonical_json(one_time_prekey_statement(key_set["device_id"], prekeys))
    body["device_label"] = "Vesk device"
    body["platform"] = "windows"
    body["one_time_prekeys"] = prekeys
    body["one_time_prekeys_signature"] = b64(sign(key_set["signing"]["private_key"], statement))
    body["recovery"] = recovery
    return body


def _verifies(public_key_text, message, signature_text):
    try:
        key = nacl.signing.VerifyKey(b64decode_strict(public_key_text))
        key.verify(message, b64decode_strict(signature_text))
        return True
    except (ValueError, TypeError, KeyError, nacl.exceptions.BadSignatureError, nacl.exceptions.ValueError):
        return False


def verify_registration(body, user_id):
    """Checks the three signatures of a registration body from its own fields."""
    signed_prekey = dict(body["signed_prekey"])
    signature = signed_prekey.pop("signature")
    payload = signed_prekey_payload(signed_prekey["device_id"], signed_prekey["key_id"], signed_prekey["public_key"],
                                    signed_prekey["created_at"], signed_prekey["expires_at"])
    statement = account_statement(user_id, body)
    prekeys = one_time_prekey_statement(body["device_id"], body["one_time_prekeys"])
    return {
        "signed_prekey": payload == signed_prekey
        and _verifies(body["signing_public_key"], canonical_json(payload), signature),
        "account": _verifies(body["account_identity_public_key"], canonical_json(statement),
                             body["account_signature"]),
        "one_time_prekeys": _verifies(body["signing_public_key"], canonical_json(prekeys),
                                      body["one_time_prekeys_signature"]),
        "keys": list(body.keys()),
    }
