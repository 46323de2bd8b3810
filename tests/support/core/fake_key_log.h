#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vesk::test {

// The service's append-only log of account identity keys, for the fake
// encryption endpoints: one leaf per published key, tree heads signed with
// an Ed25519 seed, proofs built from RFC 9162's recursive definitions
// (MTH, PATH, PROOF), independent of the client's verifier.
class FakeKeyLog {
public:
    // Appends the user's key as the next leaf.
    void publish(qint64 userId, const QString& accountKey);
    [[nodiscard]] qint64 size() const { return m_leaves.size(); }
    [[nodiscard]] const QList<JsonObject>& leaves() const { return m_leaves; }

    // The signed checkpoint of the first `treeSize` leaves.
    [[nodiscard]] JsonObject checkpoint(qint64 treeSize, const QByteArray& signerSeed) const;
    // The proof response for the user's latest leaf in the tree of
    // `treeSize` leaves, from `fromSize` when that is 1 .. treeSize - 1;
    // none when the user has no leaf there.
    [[nodiscard]] std::optional<JsonObject> response(qint64 userId, qint64 treeSize, qint64 fromSize,
                                                     const QByteArray& signerSeed) const;

private:
    [[nodiscard]] QByteArray root(qint64 begin, qint64 end) const;
    [[nodiscard]] QList<QByteArray> path(qint64 index, qint64 begin, qint64 end) const;
    [[nodiscard]] QList<QByteArray> subproof(qint64 m, qint64 begin, qint64 end, bool complete) const;

    QList<JsonObject> m_leaves;
    QList<QByteArray> m_hashes;
};

} // namespace vesk::test
