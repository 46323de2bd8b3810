// The names of every secure-store entry of the v4 layer: the prefix, a kind
// between colons, then the user id and what the kind adds. Identifiers that
// come from elsewhere (sessions, devices, messages, groups) enter only as
// their short hash, so no key carries them in the clear.
#include "core/crypto/chat_e2ee_v4_service.h"

#include "core/util/sha256.h"

namespace vesk {
namespace {

QString entryKey(QLatin1StringView kind, QStringView rest)
{
    QString key(ChatE2EEV4Service::kKeyPrefix);
    key += kind;
    key += rest;
    return key;
}

QString uid(qint64 userId)
{
    return QString::number(userId);
}

QString underUser(qint64 userId, QStringView rest)
{
    QString text = uid(userId);
    text += QLatin1Char(':');
    text += rest;
    return text;
}

QString hashedUnderUser(qint64 userId, QStringView identifier)
{
    return underUser(userId, ChatE2EEV4Service::shortHash(identifier));
}

} // namespace

QString ChatE2EEV4Service::shortHash(QStringView text)
{
    return sha256Hex(text).left(32);
}

QString ChatE2EEV4Service::scope(const Boundary& boundary)
{
    return hashedUnderUser(boundary.userId, boundary.sessionId);
}

QString ChatE2EEV4Service::deviceKey(const Boundary& boundary)
{
    return entryKey(QLatin1StringView(":device:"), scope(boundary));
}

QString ChatE2EEV4Service::stableDeviceKey(qint64 userId)
{
    return entryKey(QLatin1StringView(":device-stable:"), uid(userId));
}

QString ChatE2EEV4Service::sessionDevicesPrefix(qint64 userId)
{
    return entryKey(QLatin1StringView(":device:"), underUser(userId, {}));
}

QString ChatE2EEV4Service::accountKey(qint64 userId)
{
    return entryKey(QLatin1StringView(":account:"), uid(userId));
}

QString ChatE2EEV4Service::recoveryPendingKey(const Boundary& boundary)
{
    return entryKey(QLatin1StringView(":recovery-pending:"), scope(boundary));
}

QString ChatE2EEV4Service::transparencyCheckpointKey(const Boundary& boundary)
{
    return entryKey(QLatin1StringView(":transparency:"), uid(boundary.userId));
}

QString ChatE2EEV4Service::peerKey(qint64 userId, qint64 peerUserId)
{
    return entryKey(QLatin1StringView(":peer:"), underUser(userId, uid(peerUserId)));
}

QString ChatE2EEV4Service::verifiedPeerKey(qint64 userId, qint64 peerUserId)
{
    return entryKey(QLatin1StringView(":verified:"), underUser(userId, uid(peerUserId)));
}

QString ChatE2EEV4Service::remoteSigningKeyKey(const Boundary& boundary, QStringView remoteDeviceId)
{
    return entryKey(QLatin1StringView(":remote-signing-stable:"), hashedUnderUser(boundary.userId, remoteDeviceId));
}

QString ChatE2EEV4Service::ratchetIndexKey(qint64 userId)
{
    return entryKey(QLatin1StringView(":ratchet-index-stable:"), uid(userId));
}

QString ChatE2EEV4Service::ratchetSessionKey(qint64 userId, QStringView sessionId)
{
    return entryKey(QLatin1StringView(":ratchet-stable:"), hashedUnderUser(userId, sessionId));
}

QString ChatE2EEV4Service::ratchetRejectedKey(qint64 userId, QStringView sessionId)
{
    return entryKey(QLatin1StringView(":ratchet-rejected:"), hashedUnderUser(userId, sessionId));
}

QString ChatE2EEV4Service::localPlaintextKey(qint64 userId, QStringView clientMessageId)
{
    return entryKey(QLatin1StringView(":local-stable:"), hashedUnderUser(userId, clientMessageId));
}

QString ChatE2EEV4Service::localOriginKey(qint64 userId, QStringView clientMessageId)
{
    return entryKey(QLatin1StringView(":local-origin-stable:"), hashedUnderUser(userId, clientMessageId));
}

QString ChatE2EEV4Service::ratchetInitialKey(qint64 userId, QStringView sessionId)
{
    return entryKey(QLatin1StringView(":ratchet-initial-stable:"), hashedUnderUser(userId, sessionId));
}

QString ChatE2EEV4Service::pendingBundleKey(qint64 userId, QStringView clientMessageId)
{
    return entryKey(QLatin1StringView(":pending-stable:"), hashedUnderUser(userId, clientMessageId));
}

QString ChatE2EEV4Service::groupSenderKey(qint64 userId, QStringView groupId)
{
    return entryKey(QLatin1StringView(":group-sender-stable:"), hashedUnderUser(userId, groupId));
}

QString ChatE2EEV4Service::identityResetStageKey(qint64 userId)
{
    return entryKey(QLatin1StringView(":identity-reset-stage:"), uid(userId));
}

QString ChatE2EEV4Service::legacyCopiesPrefix(QLatin1StringView kind, qint64 userId)
{
    return entryKey(kind, underUser(userId, {}));
}

} // namespace vesk
