// The own account's devices: the listing the security settings show, and
// the revocation of another device with a statement signed by the account
// identity.
#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/util/clock.h"
#include "core/util/path_segments.h"

namespace vesk {
QCoro::Task<QList<ChatE2EEV4DeviceInfo>> ChatE2EEV4Service::ownDevices(std::function<bool()> isCurrent,
                                                                       QString sessionId, qint64 userId)
{
    const Boundary boundary{userId, sessionId.trimmed(), std::move(isCurrent)};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    ChatDeviceKeyMaterial material = co_await requireDevice(boundary);
    const crypto_detail::DestroyedOnExit<ChatDeviceKeyMaterial> destroyed{material};
    const JsonObject status = co_await m_transport->getJson(QStringLiteral("/messages/e2ee/v4/devices/me/"), boundary);
    boundary.check();
    if (fieldText(e2ee::map(status.value(u"device")).value(u"id")) != material.deviceId()) {
        throw ChatE2EEV4Exception(QStringLiteral("local_device_binding_mismatch"));
    }
    if (fieldText(e2ee::map(status.value(u"account")).value(u"account_identity_public_key"))
        != b64(material.accountIdentity().publicKey())) {
        throw ChatE2EEV4Exception(QStringLiteral("own_account_identity_mismatch"));
    }
    co_return ChatE2EEV4DeviceInfo::listFromJson(status.value(u"devices"));
}

QCoro::Task<void> ChatE2EEV4Service::revokeOwnDevice(std::function<bool()> isCurrent, QString sessionId,
                                                     QString deviceId, qint64 userId)
{
    const Boundary boundary{userId, sessionId.trimmed(), std::move(isCurrent)};
    const QString target = deviceId.trimmed();
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    ChatDeviceKeyMaterial material = co_await requireDevice(boundary);
    const crypto_detail::DestroyedOnExit<ChatDeviceKeyMaterial> destroyed{material};
    if (target.isEmpty() || target == material.deviceId()) {
        throw ChatE2EEV4Exception(QStringLiteral("cannot_revoke_current_e2ee_device"));
    }
    const qint64 timestamp = m_clock.now().seconds();
    const JsonObject statement{
        {QStringLiteral("context"), QStringLiteral("vesk-e2ee-device-revoke-v1")},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("actor_device_id"), material.deviceId()},
        {QStringLiteral("target_device_id"), target},
        {QStringLiteral("timestamp"), timestamp},
    };
    const QByteArray signature = material.accountIdentity().sign(canonicalJsonUtf8(JsonValue(statement)));
    // The id is one path segment whatever it holds.
    const QString path = QStringLiteral("/messages/e2ee/v4") + buildPath({u"devices", target, u"revoke"});
    const JsonObject body{
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("signature"), b64(signature)},
    };
    co_await m_transport->postJson(path, body, boundary);
    boundary.check();
    co_await forgetRatchetForRemote(boundary, target);
}

} // namespace vesk
