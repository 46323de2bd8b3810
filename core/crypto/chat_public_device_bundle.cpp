#include "core/crypto/chat_public_device_bundle.h"

namespace vesk {

JsonObject ChatPublicDeviceBundle::toJson() const
{
    return JsonObject{
        {QStringLiteral("protocol_version"), kProtocolVersion},
        {QStringLiteral("device_id"), m_fields.deviceId},
        {QStringLiteral("registration_id"), m_fields.registrationId},
        {QStringLiteral("account_identity_public_key"), m_fields.accountIdentityPublicKey},
        {QStringLiteral("identity_public_key"), m_fields.identityPublicKey},
        {QStringLiteral("signing_public_key"), m_fields.signingPublicKey},
        {QStringLiteral("signed_prekey"), m_fields.signedPreKey},
        {QStringLiteral("account_signature"), m_fields.accountSignature},
    };
}

JsonObject ChatPublicDeviceBundle::accountStatement(qint64 userId, const Fields& device)
{
    return JsonObject{
        {QStringLiteral("context"), QStringLiteral("vesk-e2ee-device-v1")},
        {QStringLiteral("protocol_version"), kProtocolVersion},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("device_id"), device.deviceId},
        {QStringLiteral("registration_id"), device.registrationId},
        {QStringLiteral("account_identity_public_key"), device.accountIdentityPublicKey},
        {QStringLiteral("identity_public_key"), device.identityPublicKey},
        {QStringLiteral("signing_public_key"), device.signingPublicKey},
        {QStringLiteral("signed_prekey"), device.signedPreKey},
    };
}

} // namespace vesk
