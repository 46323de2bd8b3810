#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_key_transparency.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/secure_store.h"

namespace vesk {
namespace {

// The stored checkpoint, none for an absent or empty entry. A text that is
// not a JSON object fails with the parser's error.
std::optional<ChatKeyTransparencyCheckpoint> storedCheckpoint(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const JsonValue value = parseJson(text->toUtf8());
    if (!value.isObject())
        throw FormatError(QStringLiteral("stored checkpoint is not a JSON object"));
    return ChatKeyTransparencyCheckpoint::fromJson(value.toObject());
}

} // namespace

QCoro::Task<void> ChatE2EEV4Service::verifyKeyTransparency(QString expectedFingerprint, QString expectedPublicKey,
                                                           Boundary boundary, qint64 peerUserId)
{
    const ChatKeyTransparencyVerifier verifier(m_releaseKey);
    if (verifier.releaseKey().trimmed().isEmpty())
        throw ChatE2EEV4Exception(QStringLiteral("key_transparency_release_key_not_configured"));

    const QString key = transparencyCheckpointKey(boundary);
    const std::optional<QString> storedText = co_await m_secureStore->read(key);
    boundary.check();
    const std::optional<ChatKeyTransparencyCheckpoint> stored = storedCheckpoint(storedText);

    QString path = QStringLiteral("/messages/e2ee/v4/transparency/users/%1/").arg(peerUserId);
    if (stored)
        path += QStringLiteral("?from_size=%1").arg(stored->treeSize);
    const JsonObject response = co_await m_transport->getJson(path, boundary);
    boundary.check();

    const ChatKeyTransparencyCheckpoint verified =
        verifier.verify(expectedFingerprint, expectedPublicKey, peerUserId, stored, response);

    // Another check of this account may have stored a larger tree meanwhile;
    // the log only grows, so that one stays.
    const std::optional<QString> latestText = co_await m_secureStore->read(key);
    boundary.check();
    std::optional<ChatKeyTransparencyCheckpoint> latest;
    try {
        latest = storedCheckpoint(latestText);
    } catch (const VeskError&) {
        // An unreadable entry is replaced by the checkpoint just verified.
    }
    if (latest && latest->treeSize > verified.treeSize)
        co_return;
    co_await m_secureStore->write(key, writeJsonString(JsonValue(verified.toJson())));
    boundary.check();
}

QCoro::Task<void> ChatE2EEV4Service::pinAccountIdentity(QString publicKey, qint64 peerUserId, qint64 userId)
{
    const QString pin = peerKey(userId, peerUserId);
    const std::optional<QString> earlier = co_await m_secureStore->read(pin);
    if (earlier && *earlier == publicKey)
        co_return;
    co_await m_secureStore->write(pin, publicKey);
    if (earlier)
        co_await m_secureStore->remove(verifiedPeerKey(userId, peerUserId));
}

} // namespace vesk
