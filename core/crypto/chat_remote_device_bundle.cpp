#include "core/crypto/chat_remote_device_bundle.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_public_device_bundle.h"
#include "core/crypto/chat_x3dh_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/secret_scratch.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

using crypto_detail::throwFormatError;

// Whether the signature verifies; a key OpenSSL will not take verifies
// nothing.
bool verifies(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    try {
        return Ed25519PublicKey::fromRaw(publicKey).verify(message, signature);
    } catch (const FormatError&) {
        return false;
    }
}

} // namespace

QString ChatRemoteDeviceBundle::accountFingerprint(const QString& accountIdentityPublicKey)
{
    return x3dh::fingerprint(QStringLiteral("vesk-e2ee-account-v1"), {accountIdentityPublicKey});
}

QString ChatRemoteDeviceBundle::calculateDeviceFingerprint(const QString& accountIdentityPublicKey,
                                                           const QString& deviceId, const QString& identityKey,
                                                           const QString& signingKey)
{
    return x3dh::fingerprint(QStringLiteral("vesk-e2ee-device-v1"),
                             {accountIdentityPublicKey, identityKey, signingKey, deviceId});
}

ChatRemoteDeviceBundle ChatRemoteDeviceBundle::verified(const QString& accountIdentityPublicKey,
                                                        const JsonObject& device, qint64 userId, const Clock& clock,
                                                        bool requireFreshSignedPreKey)
{
    const JsonValue& id = device.value(u"id");
    const QString deviceId = fieldText(id.isNull() ? device.value(u"device_id") : id).trimmed();

    const JsonValue& registration = device.value(u"registration_id");
    if (!registration.isInt() || registration.toInt() < 1
        || registration.toInt() > ChatDeviceKeyMaterial::kMaxRegistrationId) {
        throwFormatError("invalid registration id");
    }

    const QByteArray identityKey = x3dh::xPublic(device.value(u"identity_public_key"));
    const QByteArray signingKey = x3dh::edPublic(device.value(u"signing_public_key"));
    const QByteArray accountKey = x3dh::edPublic(JsonValue(accountIdentityPublicKey));

    const JsonObject signedPreKeyJson = e2ee::map(device.value(u"signed_prekey"));
    const qint64 signedPreKeyId = x3dh::positiveInt(signedPreKeyJson.value(u"key_id"));
    const QByteArray signedPreKey = x3dh::xPublic(signedPreKeyJson.value(u"public_key"));
    const Instant createdAt = x3dh::unixDate(signedPreKeyJson.value(u"created_at"));
    const Instant expiresAt = x3dh::unixDate(signedPreKeyJson.value(u"expires_at"));

    if (requireFreshSignedPreKey && expiresAt.micros() <= clock.now().micros()) {
        throwFormatError("expired signed prekey");
    }

    JsonObject payload = ChatDeviceKeyMaterial::signedPreKeyPayload(deviceId, signedPreKeyId, b64(signedPreKey),
                                                                    createdAt.seconds(), expiresAt.seconds());
    const QByteArray preKeySignature = e2ee::b64decode(signedPreKeyJson.value(u"signature"));
    if (!verifies(signingKey, canonicalJsonUtf8(payload), preKeySignature)) {
        throwFormatError("invalid signed prekey signature");
    }

    payload.insert(QStringLiteral("signature"), b64(preKeySignature));
    const ChatPublicDeviceBundle::Fields statementFields{
        .deviceId = deviceId,
        .registrationId = registration.toInt(),
        .accountIdentityPublicKey = b64(accountKey),
        .identityPublicKey = b64(identityKey),
        .signingPublicKey = b64(signingKey),
        .signedPreKey = std::move(payload),
        .accountSignature = {},
    };
    const QByteArray accountSignature = e2ee::b64decode(device.value(u"account_signature"));
    if (!verifies(accountKey,
                  canonicalJsonUtf8(ChatPublicDeviceBundle::accountStatement(userId, statementFields)),
                  accountSignature)) {
        throwFormatError("invalid account device signature");
    }

    const QString givenAccountFingerprint = fieldText(device.value(u"account_identity_fingerprint")).trimmed();
    if (!givenAccountFingerprint.isEmpty()
        && givenAccountFingerprint != accountFingerprint(statementFields.accountIdentityPublicKey)) {
        throwFormatError("account identity fingerprint mismatch");
    }
    const QString deviceFingerprint =
        calculateDeviceFingerprint(statementFields.accountIdentityPublicKey, deviceId,
                                   statementFields.identityPublicKey, statementFields.signingPublicKey);
    const QString givenDeviceFingerprint = fieldText(device.value(u"device_fingerprint")).trimmed();
    if (deviceFingerprint.isEmpty()
        || (!givenDeviceFingerprint.isEmpty() && givenDeviceFingerprint != deviceFingerprint)) {
        throwFormatError("device fingerprint mismatch");
    }

    Fields fields{
        .deviceId = deviceId,
        .identityKey = identityKey,
        .signingKey = signingKey,
        .signedPreKeyId = signedPreKeyId,
        .signedPreKey = signedPreKey,
        .oneTimePreKeyId = std::nullopt,
        .oneTimePreKey = std::nullopt,
    };
    const JsonObject oneTime = e2ee::map(device.value(u"one_time_prekey"));
    if (!oneTime.isEmpty()) {
        fields.oneTimePreKeyId = x3dh::positiveInt(oneTime.value(u"key_id"));
        fields.oneTimePreKey = x3dh::xPublic(oneTime.value(u"public_key"));
    }
    return ChatRemoteDeviceBundle(std::move(fields));
}

} // namespace vesk
