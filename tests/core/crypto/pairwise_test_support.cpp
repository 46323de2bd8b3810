#include "tests/core/crypto/pairwise_test_support.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_public_device_bundle.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/util/errors.h"

#include <stdexcept>

namespace vesk::test {

QString thrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const VeskError& error) {
        return error.toString();
    }
    return QStringLiteral("none");
}

JsonObject signedDeviceJson(const ChatDeviceKeyMaterial& material, qint64 userId,
                            std::optional<qint64> oneTimePreKeyId, const DeviceOverrides& overrides)
{
    const QString deviceId = overrides.deviceId.value_or(material.deviceId());
    const qint64 expires = overrides.expiresAtSeconds.value_or(material.signedPreKeyExpiresAt().seconds());
    JsonObject signedPreKey = ChatDeviceKeyMaterial::signedPreKeyPayload(
        deviceId, material.signedPreKeyId(), b64(material.signedPreKey().publicKey()),
        material.signedPreKeyCreatedAt().seconds(), expires);
    signedPreKey.insert(QStringLiteral("signature"), b64(material.signing().sign(canonicalJsonUtf8(signedPreKey))));
    ChatPublicDeviceBundle::Fields fields{
        .deviceId = deviceId,
        .registrationId = overrides.registrationId.value_or(material.registrationId()),
        .accountIdentityPublicKey = b64(material.accountIdentity().publicKey()),
        .identityPublicKey = b64(material.identity().publicKey()),
        .signingPublicKey = b64(material.signing().publicKey()),
        .signedPreKey = std::move(signedPreKey),
        .accountSignature = {},
    };
    fields.accountSignature = b64(
        material.accountIdentity().sign(canonicalJsonUtf8(ChatPublicDeviceBundle::accountStatement(userId, fields))));
    JsonObject device = ChatPublicDeviceBundle(fields).toJson();
    device.insert(QStringLiteral("account_identity_fingerprint"),
                  ChatRemoteDeviceBundle::accountFingerprint(fields.accountIdentityPublicKey));
    device.insert(QStringLiteral("device_fingerprint"),
                  ChatRemoteDeviceBundle::calculateDeviceFingerprint(fields.accountIdentityPublicKey, deviceId,
                                                                     fields.identityPublicKey,
                                                                     fields.signingPublicKey));
    if (oneTimePreKeyId) {
        for (const ChatPreKey& preKey : material.oneTimePreKeys()) {
            if (preKey.id == *oneTimePreKeyId) {
                device.insert(QStringLiteral("one_time_prekey"),
                              JsonObject{{QStringLiteral("key_id"), preKey.id},
                                         {QStringLiteral("public_key"), b64(preKey.pair.publicKey())}});
                return device;
            }
        }
        throw std::runtime_error("no such one-time pre-key");
    }
    return device;
}

} // namespace vesk::test
