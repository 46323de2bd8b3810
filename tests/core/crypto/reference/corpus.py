"""Stored key sets for fuzzing the key-set reader: sound ones from the
reference, and each one damaged in the ways a broken store could."""

import copy
import hashlib
import json

import device_keys
from b64 import b64, b64decode_strict
from canonical import compact_json

NOW_MICROS = 1717243200123456


def _base_sets():
    random = device_keys.SeededRandom("vesk corpus")
    fresh = device_keys.generate_key_set(random.bytes(32), NOW_MICROS, random)
    rotated = copy.deepcopy(fresh)
    rotated["signed_prekey_id"] = 3
    rotated["previous_signed_prekeys"] = {"1": device_keys.x25519_pair(random.bytes(32)),
                                          "2": device_keys.x25519_pair(random.bytes(32))}
    rotated["retired_one_time_prekeys"] = {str(i): device_keys.x25519_pair(random.bytes(32))
                                           for i in list(range(10, 14)) + list(range(2000, 2004))}
    rotated["one_time_prekeys"] = {str(3000 + i): device_keys.x25519_pair(random.bytes(32)) for i in range(3)}
    bare = copy.deepcopy(fresh)
    del bare["previous_signed_prekeys"]
    del bare["retired_one_time_prekeys"]
    bare["one_time_prekeys"] = {"10": fresh["one_time_prekeys"]["10"]}
    return {"fresh": fresh, "rotated": rotated, "bare": bare}


def _damaged(base):
    zero = b64(bytes(32))
    other = device_keys.x25519_pair(bytes(range(32)))["public_key"]

    def with_(path, value):
        damaged = copy.deepcopy(base)
        target = damaged
        for key in path[:-1]:
            target = target.setdefault(key, {})
        if value is _DELETE:
            del target[path[-1]]
        else:
            target[path[-1]] = value
        return damaged

    yield "version_3", with_(["version"], 3)
    yield "version_text", with_(["version"], "4")
    yield "no_one_time", with_(["one_time_prekeys"], _DELETE)
    yield "one_time_list", with_(["one_time_prekeys"], [])
    for value, name in ((0, "0"), (16381, "16381"), ("5", "text"), (5.0, "double"), (None, "null")):
        yield "registration_" + name, with_(["registration_id"], value)
    yield "identity_padded", with_(["identity", "private_key"], base["identity"]["private_key"] + "=")
    yield "identity_std_alphabet", with_(["identity", "public_key"],
                                        base["identity"]["public_key"].replace("-", "+").replace("_", "/"))
    yield "identity_short", with_(["identity", "private_key"], b64(bytes(31)))
    yield "identity_zero_public", with_(["identity", "public_key"], zero)
    yield "identity_other_public", with_(["identity", "public_key"], other)
    yield "signing_not_object", with_(["signing"], "abc")
    yield "account_missing", with_(["account_identity"], _DELETE)
    for value, name in (("12", "text"), (0, "0"), (2147483648, "too_big"), ("abc", "letters"), (-1, "negative")):
        yield "signed_prekey_id_" + name, with_(["signed_prekey_id"], value)
    yield "created_bad", with_(["signed_prekey_created_at"], "yesterday")
    yield "expires_local", with_(["signed_prekey_expires_at"], "2024-07-01T12:00:00")
    yield "signature_padded", with_(["signed_prekey_signature"], base["signed_prekey_signature"] + "==")
    first = next(iter(base["one_time_prekeys"]))
    yield "one_time_id_zero", with_(["one_time_prekeys", "0"], base["one_time_prekeys"][first])
    yield "one_time_id_letters", with_(["one_time_prekeys", "x1"], base["one_time_prekeys"][first])
    yield "one_time_zero_public", with_(["one_time_prekeys", first, "public_key"], zero)
    yield "previous_not_object", with_(["previous_signed_prekeys"], [1, 2])
    yield "retired_huge_id", with_(["retired_one_time_prekeys", "99999999999"], base["one_time_prekeys"][first])


_DELETE = object()


def key_set_corpus():
    for base_name, base in _base_sets().items():
        yield base_name, compact_json(base)
        for name, damaged in _damaged(base):
            yield base_name + "_" + name, compact_json(damaged)
    yield "not_object", b"[1,2,3]"
    yield "deep", b'{"version":4,"one_time_prekeys":' + b"[" * 600 + b"]" * 600 + b"}"


# The fixed inputs the other fuzz targets hold: the account identity seed,
# the recovery secret, the user and the conversation.
FUZZ_IDENTITY_SEED = hashlib.sha256(b"vesk fuzz identity").digest()
FUZZ_RECOVERY_SECRET = hashlib.sha256(b"vesk fuzz recovery").digest()
FUZZ_USER_ID = 42
FUZZ_CONVERSATION_ID = "c-1"


def _json(value):
    return compact_json(value)


def _changed(base, key, value):
    """A copy of `base` with `key` set to `value` (or removed for _DELETE)."""
    changed = copy.deepcopy(base)
    if value is _DELETE:
        del changed[key]
    else:
        changed[key] = value
    return changed


def recovery_envelope_corpus():
    import recovery

    random = device_keys.SeededRandom("vesk recovery corpus")
    sound = recovery.create_envelope(FUZZ_IDENTITY_SEED, FUZZ_USER_ID, FUZZ_RECOVERY_SECRET, random.bytes(32),
                                     random.bytes(12))
    older = recovery.create_envelope(FUZZ_IDENTITY_SEED, FUZZ_USER_ID, FUZZ_RECOVERY_SECRET, random.bytes(32),
                                     random.bytes(12), recovery.ARGON2ID_KDF)
    yield "sound.json", _json(sound)
    yield "argon2id.json", _json(older)
    other_user = recovery.create_envelope(FUZZ_IDENTITY_SEED, FUZZ_USER_ID, FUZZ_RECOVERY_SECRET, random.bytes(32),
                                          random.bytes(12), signing_user_id=FUZZ_USER_ID + 1)
    yield "other_user.json", _json(other_user)
    other_secret = recovery.create_envelope(FUZZ_IDENTITY_SEED, FUZZ_USER_ID, bytes(32), random.bytes(32),
                                            random.bytes(12))
    yield "other_secret.json", _json(other_secret)

    def with_(name, key, value):
        return name, _json(_changed(sound, key, value))

    reordered = dict(reversed(list(recovery.CURRENT_KDF.items())))
    yield with_("kdf_reordered.json", "kdf", reordered)
    yield with_("kdf_output_64.json", "kdf", dict(recovery.CURRENT_KDF, output_bytes=64))
    yield with_("kdf_text.json", "kdf", "hkdf-sha256")
    yield with_("kdf_version_double.json", "kdf", dict(recovery.CURRENT_KDF, version=1.0))
    yield with_("version_0.json", "version", 0)
    yield with_("version_text.json", "version", "1")
    yield with_("version_missing.json", "version", _DELETE)
    yield with_("salt_short.json", "salt", b64(bytes(31)))
    yield with_("salt_padded.json", "salt", sound["salt"] + "=")
    yield with_("nonce_missing.json", "nonce", _DELETE)
    yield with_("envelope_tag_only.json", "envelope", b64(bytes(16)))
    flipped = bytearray(b64decode_strict(sound["envelope"]))
    flipped[0] ^= 1
    yield with_("envelope_flipped.json", "envelope", b64(bytes(flipped)))
    yield with_("signature_short.json", "signature", b64(bytes(63)))
    yield with_("signature_std_alphabet.json", "signature",
                sound["signature"].replace("-", "+").replace("_", "/"))
    yield with_("signature_number.json", "signature", 7)
    yield "not_object.json", b"[]"
    yield "empty.json", b"{}"


def recovery_code_corpus():
    import recovery

    code = recovery.format_code(FUZZ_RECOVERY_SECRET)
    yield "sound.txt", code.encode("ascii")
    yield "lower_spaced.txt", code.lower().replace("-", " ").encode("ascii")
    yield "zero_as_o.txt", code.replace("0", "O").encode("ascii")
    yield "short.txt", code[:-1].encode("ascii")
    yield "long.txt", (code + "0").encode("ascii")
    yield "u.txt", ("U" + code[1:]).encode("ascii")
    last = recovery.CROCKFORD[(recovery.CROCKFORD.index(code[-1]) + 1) % 32]
    yield "padding.txt", (code[:-1] + last).encode("ascii")
    first = recovery.CROCKFORD[(recovery.CROCKFORD.index(code[0]) + 1) % 32]
    yield "checksum.txt", (first + code[1:]).encode("ascii")
    yield "cyrillic.txt", ("\u041e" + code[1:]).encode("utf-8")
    yield "empty.txt", b""


def cloud_draft_corpus():
    import drafts

    random = device_keys.SeededRandom("vesk draft corpus")
    sound = drafts.seal({"text": "\u041f\u0440\u0438\u0432\u0435\u0442", "reply_to": 7}, FUZZ_IDENTITY_SEED,
                        FUZZ_USER_ID, FUZZ_CONVERSATION_ID, random.bytes(12))
    yield "sound.json", _json(sound)
    yield "not_an_object.json", _json(drafts.seal([1, 2], FUZZ_IDENTITY_SEED, FUZZ_USER_ID, FUZZ_CONVERSATION_ID,
                                                  random.bytes(12)))
    yield "other_conversation.json", _json(drafts.seal({"text": "x"}, FUZZ_IDENTITY_SEED, FUZZ_USER_ID, "c-2",
                                                       random.bytes(12)))
    for name, key, value in (("version_double", "version", 1.0), ("version_2", "version", 2),
                             ("version_text", "version", "1"), ("version_null", "version", None),
                             ("nonce_short", "nonce", b64(bytes(11))), ("mac_padded", "mac", sound["mac"] + "="),
                             ("ciphertext_missing", "ciphertext", _DELETE)):
        yield name + ".json", _json(_changed(sound, key, value))
    yield "empty.json", b"{}"


def account_identity_corpus():
    import recovery

    record = json.loads(recovery.account_identity_record(FUZZ_IDENTITY_SEED))
    yield "sound.json", _json(record)
    for name, key, value in (("public_31", "public_key", b64(bytes(31))),
                             ("private_padded", "private_key", record["private_key"] + "="),
                             ("private_missing", "private_key", _DELETE),
                             ("public_other", "public_key", b64(bytes(range(32)))),
                             ("private_number", "private_key", 5)):
        yield name + ".json", _json(_changed(record, key, value))
    yield "not_object.json", b"\"text\""


# The device the reset stage target's fixed status shows registered.
FUZZ_STAGE_DEVICE_ID = "5f0c6e1a-4b7d-4c1e-9a3f-0e8d2b6c7a41"


def reset_stage_corpus():
    import recovery

    random = device_keys.SeededRandom("vesk stage corpus")
    device = device_keys.generate_key_set(FUZZ_IDENTITY_SEED, NOW_MICROS, random)
    device["device_id"] = FUZZ_STAGE_DEVICE_ID
    sound = {
        "version": 1,
        "user_id": FUZZ_USER_ID,
        "account": json.loads(recovery.account_identity_record(FUZZ_IDENTITY_SEED)),
        "device": device,
        "recovery_code": recovery.format_code(FUZZ_RECOVERY_SECRET),
    }
    yield "sound.json", _json(sound)
    other = device_keys.generate_key_set(hashlib.sha256(b"another identity").digest(), NOW_MICROS, random)
    yield "other_device.json", _json(_changed(sound, "device", other))
    other["device_id"] = FUZZ_STAGE_DEVICE_ID
    yield "keys_disagree.json", _json(_changed(sound, "device", other))
    for name, key, value in (("version_2", "version", 2), ("version_text", "version", "1"),
                             ("version_double", "version", 1.0), ("version_missing", "version", _DELETE),
                             ("user_other", "user_id", FUZZ_USER_ID + 1), ("user_text", "user_id", "42"),
                             ("user_double", "user_id", 42.0), ("account_missing", "account", _DELETE),
                             ("account_text", "account", "x"), ("device_missing", "device", _DELETE),
                             ("code_empty", "recovery_code", ""), ("code_blank", "recovery_code", "   "),
                             ("code_missing", "recovery_code", _DELETE), ("code_number", "recovery_code", 7)):
        yield name + ".json", _json(_changed(sound, key, value))
    record = sound["account"]
    yield "account_padded.json", _json(_changed(sound, "account", _changed(record, "private_key",
                                                                          record["private_key"] + "=")))
    yield "account_short.json", _json(_changed(sound, "account", _changed(record, "public_key", b64(bytes(31)))))
    for name, damaged in list(_damaged(device))[:6]:
        yield "device_" + name + ".json", _json(_changed(sound, "device", damaged))
    yield "not_object.json", b"[1]"
    yield "truncated.json", _json(sound)[:40]


CORPORA = {
    "recovery_envelope": recovery_envelope_corpus,
    "recovery_code": recovery_code_corpus,
    "cloud_draft": cloud_draft_corpus,
    "account_identity": account_identity_corpus,
    "reset_stage": reset_stage_corpus,
}


def _pairwise_corpora():
    import pairwise_corpus

    return pairwise_corpus.CORPORA


CORPORA.update(_pairwise_corpora())


def _transparency_corpus():
    import transparency

    return transparency.fuzz_corpus()


CORPORA["key_transparency"] = _transparency_corpus
