"""Corpora of the pairwise-session readers: ratchet envelopes and states,
X3DH initial messages and remote device bundles, each sound and damaged.
The fuzz targets hold the same fixed keys, derived from the labels below."""

import copy
import hashlib

import nacl.bindings

import device_keys
import pairwise
from b64 import b64
from canonical import canonical_json, compact_json

NOW_MICROS = 1717243200123456
USER_ID = 42
SENDER_USER_ID = 43
RATCHET_AAD = b"vesk fuzz aad"
_DELETE = object()


def label(text):
    return hashlib.sha256(text.encode("utf-8")).digest()


class _Stream:
    def __init__(self, seed):
        self._random = device_keys.SeededRandom(seed)

    def bytes(self, n):
        return self._random.bytes(n)


def _changed(base, path, value):
    changed = copy.deepcopy(base)
    target = changed
    for key in path[:-1]:
        target = target[key]
    if value is _DELETE:
        del target[path[-1]]
    else:
        target[path[-1]] = value
    return changed


# --- the ratchet ---------------------------------------------------------------------------------------------------

def _ratchet_pair():
    """The initiator beside the fuzz target's fixed responder."""
    secret = label("vesk fuzz ratchet secret")
    prekey = label("vesk fuzz ratchet prekey")
    random = _Stream("vesk fuzz ratchet")
    initiator = pairwise.Ratchet.initiator("fuzz-initiator", "fuzz-responder",
                                           nacl.bindings.crypto_scalarmult_base(prekey), "fuzz-session", secret,
                                           random, NOW_MICROS)
    responder = pairwise.Ratchet.responder("fuzz-responder", prekey, "fuzz-initiator", "fuzz-session", secret,
                                           NOW_MICROS)
    return initiator, responder, random


def ratchet_envelope_corpus():
    initiator, _, random = _ratchet_pair()
    sound = [initiator.encrypt(RATCHET_AAD, b"message %d" % i, random, NOW_MICROS) for i in range(4)]
    for i, envelope in enumerate(sound):
        yield "sound_%d.json" % i, compact_json(envelope)
    base = sound[1]
    zero = b64(bytes(32))
    for name, path, value in (
            ("version_3", ["version"], 3), ("version_text", ["version"], "4"),
            ("scheme_other", ["scheme"], "x25519-double-ratchet-aes-gcm-v3"), ("header_list", ["header"], [1]),
            ("n_text", ["header", "n"], "1"), ("n_negative", ["header", "n"], -1), ("n_far", ["header", "n"], 5000),
            ("n_huge", ["header", "n"], 9223372036854775807), ("pn_5", ["header", "pn"], 5),
            ("dh_zero", ["header", "dh"], zero), ("dh_padded", ["header", "dh"], base["header"]["dh"] + "="),
            ("dh_missing", ["header", "dh"], _DELETE), ("nonce_short", ["nonce"], b64(bytes(11))),
            ("mac_missing", ["mac"], _DELETE), ("ciphertext_empty", ["ciphertext"], ""),
            ("session_other", ["session_id"], "fuzz-session-2"), ("session_blank", ["session_id"], "  "),
            ("ciphertext_other", ["ciphertext"], b64(b"x" * 9))):
        yield name + ".json", compact_json(_changed(base, path, value))
    yield "not_object.json", b"[]"


def ratchet_state_corpus():
    initiator, responder, random = _ratchet_pair()
    yield "responder_fresh.json", compact_json(responder.to_json())
    sent = [initiator.encrypt(RATCHET_AAD, b"m%d" % i, random, NOW_MICROS) for i in range(5)]
    yield "initiator_sent.json", compact_json(initiator.to_json())
    responder.decrypt(RATCHET_AAD, sent[4], random, NOW_MICROS + 1500)
    skipped = responder.to_json()
    yield "responder_skipped.json", compact_json(skipped)
    responder.decrypt(RATCHET_AAD, sent[1], random, NOW_MICROS + 2000)
    reply = responder.encrypt(RATCHET_AAD, b"reply", random, NOW_MICROS + 2000)
    initiator.decrypt(RATCHET_AAD, reply, random, NOW_MICROS + 3000)
    yield "initiator_after_reply.json", compact_json(initiator.to_json())
    zero = b64(bytes(32))
    many = _changed(skipped, ["skipped_message_keys"], {"k:%d" % i: b64(label(str(i))) for i in range(2001)})
    yield "skipped_2001.json", compact_json(many)
    for name, path, value in (
            ("version_text", ["version"], "4"), ("skipped_list", ["skipped_message_keys"], []),
            ("root_short", ["root_key"], b64(bytes(31))), ("root_padded", ["root_key"], skipped["root_key"] + "="),
            ("counter_negative", ["receiving_message_number"], -1), ("counter_text", ["sending_message_number"], "7"),
            ("counter_max", ["sending_message_number"], 9223372036854775807),
            ("remote_null", ["remote_ratchet_public_key"], None), ("remote_zero", ["remote_ratchet_public_key"], zero),
            ("local_public_other", ["local_ratchet_public_key"], b64(label("other"))),
            ("chain_short", ["receiving_chain_key"], b64(bytes(16))), ("created_bad", ["created_at"], "yesterday"),
            ("skipped_short", ["skipped_message_keys"], {"a:1": b64(bytes(8))}),
            ("skipped_empty_id", ["skipped_message_keys"], {"": b64(bytes(32))}),
            ("session_missing", ["session_id"], _DELETE)):
        yield name + ".json", compact_json(_changed(skipped, path, value))
    yield "deep.json", b'{"version":4,"skipped_message_keys":' + b"[" * 600 + b"]" * 600 + b"}"


# --- X3DH ------------------------------------------------------------------------------------------------------------

def _x25519(name):
    return device_keys.x25519_pair(label(name))


def responder_key_set():
    """The fuzz target's fixed responder: signed pre-key 2 (1 still kept),
    one-time pre-keys 10 and 11, retired one-time pre-key 5."""
    device_id = "fuzz-responder-device"
    signing = device_keys.ed25519_pair(label("vesk fuzz x3dh signing"))
    prekey = _x25519("vesk fuzz x3dh prekey 2")
    created, expires = 1717243200, 1719835200
    payload = device_keys.signed_prekey_payload(device_id, 2, prekey["public_key"], created, expires)
    return {
        "version": 4, "device_id": device_id, "registration_id": 7,
        "account_identity": device_keys.ed25519_pair(label("vesk fuzz identity")),
        "identity": _x25519("vesk fuzz x3dh identity"), "signing": signing, "signed_prekey_id": 2,
        "signed_prekey": prekey, "signed_prekey_created_at": device_keys.iso_utc(created * 1000000),
        "signed_prekey_expires_at": device_keys.iso_utc(expires * 1000000),
        "signed_prekey_signature": b64(device_keys.sign(signing["private_key"], canonical_json(payload))),
        "one_time_prekeys": {"10": _x25519("vesk fuzz x3dh one-time 10"), "11": _x25519("vesk fuzz x3dh one-time 11")},
        "previous_signed_prekeys": {"1": _x25519("vesk fuzz x3dh prekey 1")},
        "retired_one_time_prekeys": {"5": _x25519("vesk fuzz x3dh one-time 5")},
    }


def _device(key_set, user_id, one_time=None, prekey_id=None, prekey_pair=None):
    bundle = device_keys.public_bundle(key_set, user_id)
    if prekey_id is not None:
        changed = copy.deepcopy(key_set)
        changed["signed_prekey_id"], changed["signed_prekey"] = prekey_id, prekey_pair
        payload = device_keys.signed_prekey_payload(key_set["device_id"], prekey_id, prekey_pair["public_key"],
                                                    bundle["signed_prekey"]["created_at"],
                                                    bundle["signed_prekey"]["expires_at"])
        changed["signed_prekey_signature"] = b64(device_keys.sign(key_set["signing"]["private_key"],
                                                                  canonical_json(payload)))
        bundle = device_keys.public_bundle(changed, user_id)
    if one_time is not None:
        bundle["one_time_prekey"] = {"key_id": one_time[0], "public_key": one_time[1]["public_key"]}
    return bundle


def x3dh_initial_corpus():
    responder = responder_key_set()
    random = _Stream("vesk fuzz x3dh sender")
    sender = device_keys.generate_key_set(random.bytes(32), NOW_MICROS, random)
    account = device_keys.ed25519_pair(label("vesk fuzz identity"))["public_key"]

    def initial(device, key_set=sender, user=SENDER_USER_ID):
        return pairwise.initiate(key_set, user, account, device, USER_ID, NOW_MICROS, random)[1]

    one_time = initial(_device(responder, USER_ID, (10, responder["one_time_prekeys"]["10"])))
    yield "one_time_10.json", compact_json(one_time)
    yield "no_one_time.json", compact_json(initial(_device(responder, USER_ID)))
    yield "previous_prekey.json", compact_json(initial(
        _device(responder, USER_ID, None, 1, responder["previous_signed_prekeys"]["1"])))
    yield "retired_one_time.json", compact_json(initial(
        _device(responder, USER_ID, (5, responder["retired_one_time_prekeys"]["5"]))))
    yield "loopback.json", compact_json(initial(_device(responder, USER_ID), responder, USER_ID))
    for name, key, value in (
            ("one_time_99", "target_one_time_prekey_id", 99), ("one_time_null", "target_one_time_prekey_id", None),
            ("prekey_3", "target_signed_prekey_id", 3), ("target_user_41", "target_user_id", 41),
            ("target_device_other", "target_device_id", "fuzz-responder-device "),
            ("version_3", "version", 3), ("scheme_other", "scheme", "x3dh-x25519-ed25519-v2"),
            ("sender_user_text", "sender_user_id", "43"), ("sender_user_big", "sender_user_id", 10000000000),
            ("sender_user_other", "sender_user_id", 44),
            ("ephemeral_zero", "sender_ephemeral_public_key", b64(bytes(32))),
            ("sender_device_text", "sender_device", "device"), ("session_empty", "session_id", ""),
            ("account_padded", "sender_account_identity_public_key",
             one_time["sender_account_identity_public_key"] + "=")):
        yield name + ".json", compact_json(_changed(one_time, [key], value))
    yield "sender_signature_other.json", compact_json(_changed(one_time, ["sender_device", "account_signature"],
                                                               one_time["sender_device"]["signed_prekey"]["signature"]))


# --- remote device bundles ---------------------------------------------------------------------------------------

def _bundle_with(key_set, device_id=None, registration=None, expires=None):
    """The bundle of `key_set` for USER_ID after the changes, signed again."""
    changed = copy.deepcopy(key_set)
    if device_id is not None:
        changed["device_id"] = device_id
    if registration is not None:
        changed["registration_id"] = registration
    if expires is not None:
        changed["signed_prekey_expires_at"] = device_keys.iso_utc(expires * 1000000)
    created = device_keys.parse_iso_micros(changed["signed_prekey_created_at"]) // 1000000
    expires_at = device_keys.parse_iso_micros(changed["signed_prekey_expires_at"]) // 1000000
    public = device_keys.x25519_pair(device_keys.b64decode_strict(changed["signed_prekey"]["private_key"]))
    payload = device_keys.signed_prekey_payload(changed["device_id"], changed["signed_prekey_id"],
                                                public["public_key"], created, expires_at)
    changed["signed_prekey_signature"] = b64(device_keys.sign(changed["signing"]["private_key"],
                                                              canonical_json(payload)))
    return device_keys.public_bundle(changed, USER_ID)


def remote_bundle_corpus():
    random = _Stream("vesk fuzz bundle")
    key_set = device_keys.generate_key_set(random.bytes(32), NOW_MICROS, random)
    sound = device_keys.public_bundle(key_set, USER_ID)
    account = sound["account_identity_public_key"]
    printed = dict(sound, account_identity_fingerprint=pairwise.fingerprint("vesk-e2ee-account-v1", [account]),
                   device_fingerprint=pairwise.fingerprint("vesk-e2ee-device-v1", [
                       account, sound["identity_public_key"], sound["signing_public_key"], sound["device_id"]]))
    yield "sound.json", compact_json(sound)
    yield "fingerprints.json", compact_json(printed)
    yield "one_time.json", compact_json(dict(sound, one_time_prekey={
        "key_id": 10, "public_key": key_set["one_time_prekeys"]["10"]["public_key"]}))
    yield "one_time_empty.json", compact_json(dict(sound, one_time_prekey={}))
    yield "registration_16380.json", compact_json(_bundle_with(key_set, registration=16380))
    yield "device_not_ascii.json", compact_json(_bundle_with(key_set, device_id="\u0443\u0441\u0442\u0440\u043e\u0439"))
    yield "expired.json", compact_json(_bundle_with(key_set, expires=NOW_MICROS // 1000000))
    zero = b64(bytes(32))
    for name, path, value in (
            ("registration_text", ["registration_id"], "5"), ("registration_16381", ["registration_id"], 16381),
            ("registration_0", ["registration_id"], 0), ("identity_padded", ["identity_public_key"],
                                                          sound["identity_public_key"] + "="),
            ("identity_spaces", ["identity_public_key"], " %s " % sound["identity_public_key"]),
            ("identity_std", ["identity_public_key"],
             sound["identity_public_key"].replace("-", "+").replace("_", "/")),
            ("identity_zero", ["identity_public_key"], zero), ("signing_zero", ["signing_public_key"], zero),
            ("account_zero", ["account_identity_public_key"], zero),
            ("prekey_id_text", ["signed_prekey", "key_id"], "1"), ("prekey_id_0", ["signed_prekey", "key_id"], 0),
            ("prekey_time_words", ["signed_prekey", "created_at"], "today"),
            ("prekey_time_huge", ["signed_prekey", "expires_at"], 9223372036854775807),
            ("prekey_signature_other", ["signed_prekey", "signature"], sound["account_signature"]),
            ("account_signature_other", ["account_signature"], sound["signed_prekey"]["signature"]),
            ("one_time_id_0", ["one_time_prekey"], {"key_id": 0, "public_key": zero})):
        yield name + ".json", compact_json(_changed(sound, path, value))
    yield "account_fingerprint_upper.json", compact_json(dict(printed, account_identity_fingerprint=printed[
        "account_identity_fingerprint"].upper()))
    yield "device_fingerprint_upper.json", compact_json(dict(printed, device_fingerprint=printed[
        "device_fingerprint"].upper()))
    yield "not_object.json", b'"bundle"'


CORPORA = {
    "ratchet_envelope": ratchet_envelope_corpus,
    "ratchet_state": ratchet_state_corpus,
    "x3dh_initial": x3dh_initial_corpus,
    "remote_bundle": remote_bundle_corpus,
}
