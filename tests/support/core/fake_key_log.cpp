#include "tests/support/core/fake_key_log.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/primitives/ed25519.h"

#include <QCryptographicHash>

namespace vesk::test {
namespace {

QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// The largest power of two below n (n >= 2).
qint64 split(qint64 n)
{
    qint64 k = 1;
    while (k * 2 < n)
        k *= 2;
    return k;
}

JsonArray texts(const QList<QByteArray>& hashes)
{
    JsonArray out;
    for (const QByteArray& hash : hashes)
        out.append(b64(hash));
    return out;
}

} // namespace

void FakeKeyLog::publish(qint64 userId, const QString& accountKey)
{
    const JsonObject leaf{
        {QStringLiteral("version"), 1},
        {QStringLiteral("context"), QStringLiteral("vesk-chat-key-transparency-leaf-v1")},
        {QStringLiteral("leaf_index"), qint64(m_leaves.size())},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("account_identity_public_key"), accountKey},
        {QStringLiteral("account_identity_fingerprint"), ChatRemoteDeviceBundle::accountFingerprint(accountKey)},
    };
    m_leaves.append(leaf);
    m_hashes.append(sha256(QByteArray(1, '\x00') + canonicalJsonUtf8(JsonValue(leaf))));
}

QByteArray FakeKeyLog::root(qint64 begin, qint64 end) const
{
    if (end - begin == 1)
        return m_hashes.at(begin);
    const qint64 k = split(end - begin);
    return sha256(QByteArray(1, '\x01') + root(begin, begin + k) + root(begin + k, end));
}

QList<QByteArray> FakeKeyLog::path(qint64 index, qint64 begin, qint64 end) const
{
    if (end - begin == 1)
        return {};
    const qint64 k = split(end - begin);
    if (index < k)
        return path(index, begin, begin + k) << root(begin + k, end);
    return path(index - k, begin + k, end) << root(begin, begin + k);
}

QList<QByteArray> FakeKeyLog::subproof(qint64 m, qint64 begin, qint64 end, bool complete) const
{
    const qint64 n = end - begin;
    if (m == n)
        return complete ? QList<QByteArray>{} : QList<QByteArray>{root(begin, end)};
    const qint64 k = split(n);
    if (m <= k)
        return subproof(m, begin, begin + k, complete) << root(begin + k, end);
    return subproof(m - k, begin + k, end, false) << root(begin, begin + k);
}

JsonObject FakeKeyLog::checkpoint(qint64 treeSize, const QByteArray& signerSeed) const
{
    const Ed25519KeyPair signer = Ed25519KeyPair::fromSeed(signerSeed);
    const QByteArray publicKey = signer.publicKey();
    JsonObject head{
        {QStringLiteral("version"), 1},
        {QStringLiteral("context"), QStringLiteral("vesk-chat-key-transparency-checkpoint-v1")},
        {QStringLiteral("tree_size"), treeSize},
        {QStringLiteral("root_hash"), b64(root(0, treeSize))},
        {QStringLiteral("previous_root_hash"), treeSize == 1 ? QString() : b64(root(0, treeSize - 1))},
        {QStringLiteral("signing_key_id"), b64(sha256(publicKey)).left(22)},
        {QStringLiteral("issued_at"), qint64(1760000000) + treeSize},
    };
    const QByteArray signature = signer.sign(canonicalJsonUtf8(JsonValue(head)));
    head.insert(QStringLiteral("signing_public_key"), b64(publicKey));
    head.insert(QStringLiteral("signature"), b64(signature));
    return head;
}

std::optional<JsonObject> FakeKeyLog::response(qint64 userId, qint64 treeSize, qint64 fromSize,
                                               const QByteArray& signerSeed) const
{
    qint64 index = -1;
    for (qint64 i = 0; i < treeSize; ++i) {
        if (m_leaves.at(i).value(u"user_id").toInt() == userId)
            index = i;
    }
    if (index < 0)
        return std::nullopt;
    JsonObject answer{
        {QStringLiteral("leaf"), m_leaves.at(index)},
        {QStringLiteral("leaf_index"), index},
        {QStringLiteral("leaf_hash"), b64(m_hashes.at(index))},
        {QStringLiteral("checkpoint"), checkpoint(treeSize, signerSeed)},
        {QStringLiteral("inclusion_proof"), texts(path(index, 0, treeSize))},
    };
    if (fromSize >= 1 && fromSize < treeSize) {
        answer.insert(QStringLiteral("from_checkpoint"), checkpoint(fromSize, signerSeed));
        answer.insert(QStringLiteral("consistency_proof"), texts(subproof(fromSize, 0, treeSize, true)));
    }
    return answer;
}

} // namespace vesk::test
