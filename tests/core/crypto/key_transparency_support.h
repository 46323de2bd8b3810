#pragma once

// What the key transparency tests share: the reference log, the committed
// test release key pair, and responses made from them.

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

namespace vesk {
class Ed25519KeyPair;
}

namespace vesk::test {

// The reference's log of 64 leaves (user 1000 + i at leaf i): per tree size
// n, "trees"[n - 1] holds its checkpoint, "inclusion"[i] and
// "consistency"[m - 1]. Asked once per process.
[[nodiscard]] const JsonObject& referenceTransparencyLog();

// The test release key pair of tests/core/crypto/keys.
[[nodiscard]] Ed25519KeyPair testReleaseKeyPair();
[[nodiscard]] QString testReleaseKey();

// The checkpoint with `signing_public_key`, `signing_key_id` and
// `signature` made again by `signer`.
[[nodiscard]] JsonObject resignedCheckpoint(const JsonObject& checkpoint, const Ed25519KeyPair& signer);
// As above, keeping the checkpoint's own `signing_key_id`.
[[nodiscard]] JsonObject signedAsIs(const JsonObject& checkpoint, const Ed25519KeyPair& signer);

// The proof response for leaf `index` of the reference tree of `size`
// leaves; with `fromSize` > 0 also the checkpoint and consistency proof
// from that size.
[[nodiscard]] JsonObject referenceResponse(qint64 size, qint64 index, qint64 fromSize = 0);
[[nodiscard]] JsonObject referenceCheckpoint(qint64 size);

} // namespace vesk::test
