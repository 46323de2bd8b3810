#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

// The public face of one device's key set, as the service hands it to other
// devices: keys as base64url texts, the signed pre-key object (its payload
// plus `signature`) and the account identity's signature over the account
// statement.
class ChatPublicDeviceBundle {
public:
    static constexpr int kProtocolVersion = 4;

    struct Fields {
        QString deviceId;
        qint64 registrationId = 0;
        QString accountIdentityPublicKey;
        QString identityPublicKey;
        QString signingPublicKey;
        JsonObject signedPreKey;
        QString accountSignature;
    };

    explicit ChatPublicDeviceBundle(Fields fields) : m_fields(std::move(fields)) {}

    [[nodiscard]] const QString& deviceId() const noexcept { return m_fields.deviceId; }
    [[nodiscard]] qint64 registrationId() const noexcept { return m_fields.registrationId; }
    [[nodiscard]] const QString& accountIdentityPublicKey() const noexcept { return m_fields.accountIdentityPublicKey; }
    [[nodiscard]] const QString& identityPublicKey() const noexcept { return m_fields.identityPublicKey; }
    [[nodiscard]] const QString& signingPublicKey() const noexcept { return m_fields.signingPublicKey; }
    [[nodiscard]] const JsonObject& signedPreKey() const noexcept { return m_fields.signedPreKey; }
    [[nodiscard]] const QString& accountSignature() const noexcept { return m_fields.accountSignature; }

    // protocol_version, device_id, registration_id, the three public keys,
    // signed_prekey and account_signature, in that order.
    [[nodiscard]] JsonObject toJson() const;

    // The statement the account identity key signs to vouch for a device,
    // rebuilt the same way by the device that signs and the one that checks
    // (`accountSignature` is not part of it). Signed as canonical JSON.
    [[nodiscard]] static JsonObject accountStatement(qint64 userId, const Fields& device);

private:
    Fields m_fields;
};

} // namespace vesk
