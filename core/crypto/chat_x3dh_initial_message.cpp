#include "core/crypto/chat_x3dh_initial_message.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_x3dh_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"

namespace vesk {

QString x3dhSchemeName()
{
    return QStringLiteral("x3dh-x25519-ed25519-v1");
}

JsonObject ChatX3dhInitialMessage::toJson() const
{
    JsonObject json{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("scheme"), x3dhSchemeName()},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("sender_user_id"), senderUserId},
        {QStringLiteral("sender_account_identity_public_key"), senderAccountIdentityPublicKey},
        {QStringLiteral("sender_device"), senderDevice},
        {QStringLiteral("sender_ephemeral_public_key"), b64(senderEphemeralPublicKey)},
        {QStringLiteral("target_user_id"), targetUserId},
        {QStringLiteral("target_device_id"), targetDeviceId},
        {QStringLiteral("target_signed_prekey_id"), targetSignedPreKeyId},
    };
    if (targetOneTimePreKeyId) {
        json.insert(QStringLiteral("target_one_time_prekey_id"), *targetOneTimePreKeyId);
    }
    return json;
}

ChatX3dhInitialMessage ChatX3dhInitialMessage::fromJson(const JsonObject& json)
{
    const JsonValue& version = json.value(u"version");
    const JsonValue& scheme = json.value(u"scheme");
    if (!version.isInt() || version.toInt() != kVersion || !scheme.isString() || scheme.toString() != x3dhSchemeName()) {
        crypto_detail::throwFormatError("unsupported X3DH message");
    }
    ChatX3dhInitialMessage message;
    message.sessionId = fieldText(json.value(u"session_id"));
    message.senderUserId = x3dh::userId(json.value(u"sender_user_id"));
    message.senderAccountIdentityPublicKey = fieldText(json.value(u"sender_account_identity_public_key"));
    message.senderDevice = e2ee::map(json.value(u"sender_device"));
    message.senderEphemeralPublicKey = x3dh::xPublic(json.value(u"sender_ephemeral_public_key"));
    message.targetUserId = x3dh::userId(json.value(u"target_user_id"));
    message.targetDeviceId = fieldText(json.value(u"target_device_id"));
    message.targetSignedPreKeyId = x3dh::positiveInt(json.value(u"target_signed_prekey_id"));
    const JsonValue& oneTime = json.value(u"target_one_time_prekey_id");
    if (!oneTime.isNull()) {
        message.targetOneTimePreKeyId = x3dh::positiveInt(oneTime);
    }
    return message;
}

} // namespace vesk
