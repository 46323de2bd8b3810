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
