"""Stored key sets for fuzzing the key-set reader: sound ones from the
reference, and each one damaged in the ways a broken store could."""

import copy

import device_keys
from b64 import b64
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
