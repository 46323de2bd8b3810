"""An append-only log of account identity keys with signed checkpoints,
built straight from the recursive definitions of RFC 9162 section 2.1
(MTH, PATH, PROOF / SUBPROOF) over SHA-256, and signed through PyNaCl."""

import hashlib
import os

import nacl.signing

from b64 import b64
from canonical import canonical_json

LEAF_CONTEXT = "vesk-chat-key-transparency-leaf-v1"
CHECKPOINT_CONTEXT = "vesk-chat-key-transparency-checkpoint-v1"

_KEYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "keys")


def release_signing_key():
    with open(os.path.join(_KEYS, "kt_release_seed.txt")) as f:
        return nacl.signing.SigningKey(bytes.fromhex(f.read().strip()))


def _sha(data):
    return hashlib.sha256(data).digest()


def leaf_hash(leaf):
    return _sha(b"\x00" + canonical_json(leaf))


def node_hash(left, right):
    return _sha(b"\x01" + left + right)


def _split(n):
    # the largest power of two smaller than n
    k = 1
    while k * 2 < n:
        k *= 2
    return k


def mth(hashes):
    n = len(hashes)
    if n == 1:
        return hashes[0]
    k = _split(n)
    return node_hash(mth(hashes[:k]), mth(hashes[k:]))


def path(m, hashes):
    n = len(hashes)
    if n == 1:
        return []
    k = _split(n)
    if m < k:
        return path(m, hashes[:k]) + [mth(hashes[k:])]
    return path(m - k, hashes[k:]) + [mth(hashes[:k])]


def _subproof(m, hashes, complete):
    n = len(hashes)
    if m == n:
        return [] if complete else [mth(hashes)]
    k = _split(n)
    if m <= k:
        return _subproof(m, hashes[:k], complete) + [mth(hashes[k:])]
    return _subproof(m - k, hashes[k:], False) + [mth(hashes[:k])]


def proof(m, hashes):
    return _subproof(m, hashes, True)


def public_key_id(public_key):
    return b64(_sha(public_key))[:22]


def checkpoint(hashes, signing_key, issued_at):
    n = len(hashes)
    public = bytes(signing_key.verify_key)
    payload = {
        "version": 1,
        "context": CHECKPOINT_CONTEXT,
        "tree_size": n,
        "root_hash": b64(mth(hashes)),
        "previous_root_hash": "" if n == 1 else b64(mth(hashes[:-1])),
        "signing_key_id": public_key_id(public),
        "issued_at": issued_at,
    }
    signature = signing_key.sign(canonical_json(payload)).signature
    return dict(payload, signing_public_key=b64(public), signature=b64(signature))


def make_leaf(index, user_id, public_key_text):
    return {
        "version": 1,
        "context": LEAF_CONTEXT,
        "leaf_index": index,
        "user_id": user_id,
        "account_identity_public_key": public_key_text,
        "account_identity_fingerprint": hashlib.sha256(public_key_text.encode("ascii")).hexdigest(),
    }


def log_of(size, seed):
    """Every checkpoint, inclusion and consistency proof of a log that
    grows to `size` leaves, each leaf a user of its own (user id 1000 + i;
    leaf 5 writes it as a text, as a service may)."""
    signing_key = release_signing_key() if seed is None else nacl.signing.SigningKey(bytes.fromhex(seed))
    leaves = [make_leaf(i, 1000 + i, b64(_sha(b"account key %d" % i))) for i in range(size)]
    if size > 5:
        leaves[5]["user_id"] = "1005"
    hashes = [leaf_hash(leaf) for leaf in leaves]
    trees = []
    for n in range(1, size + 1):
        prefix = hashes[:n]
        trees.append({
            "checkpoint": checkpoint(prefix, signing_key, 1760000000 + n),
            "inclusion": [[b64(h) for h in path(i, prefix)] for i in range(n)],
            "consistency": [[b64(h) for h in proof(m, prefix)] for m in range(1, n)],
        })
    return {"leaves": leaves, "leaf_hashes": [b64(h) for h in hashes], "trees": trees}


def _response(log, size, index, from_size=0):
    tree = log["trees"][size - 1]
    response = {
        "leaf": log["leaves"][index],
        "leaf_index": index,
        "leaf_hash": log["leaf_hashes"][index],
        "checkpoint": tree["checkpoint"],
        "inclusion_proof": tree["inclusion"][index],
    }
    if 0 < from_size < size:
        response["from_checkpoint"] = log["trees"][from_size - 1]["checkpoint"]
        response["consistency_proof"] = tree["consistency"][from_size - 1]
    return response


def fuzz_corpus():
    """Inputs of the verifier's fuzz target: what the caller expects of
    leaf 5, a stored checkpoint (or none) and a proof response, sound and
    damaged one part at a time."""
    import copy
    import json

    log = log_of(12, None)
    leaf = log["leaves"][5]
    expected = {"fingerprint": leaf["account_identity_fingerprint"],
                "public_key": leaf["account_identity_public_key"], "user_id": 1005}

    def case(size, from_size=0, stored=None):
        # each part a copy of its own, so a damage touches one place only
        value = dict(expected, response=copy.deepcopy(_response(log, size, 5, from_size)))
        if stored:
            value["stored"] = copy.deepcopy(log["trees"][stored - 1]["checkpoint"])
        return value

    def text(value):
        return json.dumps(value, separators=(",", ":")).encode("utf-8")

    cases = {
        "first": case(8), "grown_4_8": case(8, 4, 4), "grown_6_11": case(11, 6, 6), "same_8": case(8, 0, 8),
        "rollback_8_7": case(7, 0, 8),
    }
    one = log_of(1, None)
    cases["single"] = {"fingerprint": one["leaves"][0]["account_identity_fingerprint"],
                       "public_key": one["leaves"][0]["account_identity_public_key"], "user_id": 1000,
                       "response": _response(one, 1, 0)}
    for name, value in cases.items():
        yield name + ".json", text(value)

    from pairwise_corpus import _DELETE, _changed

    sound = case(11, 6, 6)

    damages = {
        "leaf_extra_key": (["response", "leaf", "note"], "x"),
        "leaf_user_number": (["response", "leaf", "user_id"], 1005),
        "leaf_index_text": (["response", "leaf_index"], "5"),
        "leaf_index_out": (["response", "leaf_index"], 40),
        "leaf_missing": (["response", "leaf"], None),
        "checkpoint_text": (["response", "checkpoint"], "x"),
        "checkpoint_root_short": (["response", "checkpoint", "root_hash"], b64(bytes(31))),
        "checkpoint_size_text": (["response", "checkpoint", "tree_size"], "11"),
        "checkpoint_size_huge": (["response", "checkpoint", "tree_size"], 9223372036854775807),
        "checkpoint_signature_padded": (["response", "checkpoint", "signature"],
                                        sound["response"]["checkpoint"]["signature"] + "="),
        "checkpoint_key_id": (["response", "checkpoint", "signing_key_id"], "invalid"),
        "inclusion_long": (["response", "inclusion_proof"], sound["response"]["inclusion_proof"] * 2),
        "inclusion_numbers": (["response", "inclusion_proof"], [1, 2, 3]),
        "from_missing": (["response", "from_checkpoint"], None),
        "consistency_empty": (["response", "consistency_proof"], []),
        "consistency_object": (["response", "consistency_proof"], {"a": 1}),
        "stored_size_negative": (["stored", "tree_size"], -3),
        "stored_root_bad": (["stored", "root_hash"], "!!"),
        "leaf_double": (["response", "leaf", "version"], 1.5e300),
    }
    for name, (path, new) in damages.items():
        yield name + ".json", text(_changed(sound, path, _DELETE if new is None else new))
    yield "not_object.json", b"[]"
