#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

class Clock;

// A device of another party (or the own one) whose bundle was checked: the
// device's signing key signed its signed pre-key, the account identity key
// signed the device, and any fingerprints the service sent match. Only
// `verified` makes one, so holding one means the checks passed.
class ChatRemoteDeviceBundle {
public:
    struct Fields {
        QString deviceId;        // trimmed; may be empty, the ratchet refuses that later
        QByteArray identityKey;  // X25519
        QByteArray signingKey;   // Ed25519
        qint64 signedPreKeyId = 0;
        QByteArray signedPreKey; // X25519
        std::optional<qint64> oneTimePreKeyId;
        std::optional<QByteArray> oneTimePreKey; // X25519
    };

    // The device JSON as the service hands it out (or as an initial message
    // carries the sender's), checked against the account key text of user
    // `userId`. With `requireFreshSignedPreKey`, a signed pre-key whose
    // expiry is not after `clock`'s now is refused. Throws FormatError with
    // the first fault: "invalid registration id", a key's or number's
    // reader error, "expired signed prekey", "invalid signed prekey
    // signature", "invalid account device signature", "account identity
    // fingerprint mismatch" or "device fingerprint mismatch" (also for a
    // device identifier that is not ASCII, which cannot be fingerprinted).
    [[nodiscard]] static ChatRemoteDeviceBundle verified(const QString& accountIdentityPublicKey,
                                                         const JsonObject& device, qint64 userId,
                                                         const Clock& clock, bool requireFreshSignedPreKey = true);

    // 64 lower-case hex digits.
    [[nodiscard]] static QString accountFingerprint(const QString& accountIdentityPublicKey);
    // 64 lower-case hex digits; empty when a part is not ASCII.
    [[nodiscard]] static QString calculateDeviceFingerprint(const QString& accountIdentityPublicKey,
                                                            const QString& deviceId, const QString& identityKey,
                                                            const QString& signingKey);

    [[nodiscard]] const QString& deviceId() const noexcept { return m_fields.deviceId; }
    [[nodiscard]] const QByteArray& identityKey() const noexcept { return m_fields.identityKey; }
    [[nodiscard]] const QByteArray& signingKey() const noexcept { return m_fields.signingKey; }
    [[nodiscard]] qint64 signedPreKeyId() const noexcept { return m_fields.signedPreKeyId; }
    [[nodiscard]] const QByteArray& signedPreKey() const noexcept { return m_fields.signedPreKey; }
    [[nodiscard]] const std::optional<qint64>& oneTimePreKeyId() const noexcept { return m_fields.oneTimePreKeyId; }
    [[nodiscard]] const std::optional<QByteArray>& oneTimePreKey() const noexcept { return m_fields.oneTimePreKey; }

private:
    explicit ChatRemoteDeviceBundle(Fields fields) : m_fields(std::move(fields)) {}

    Fields m_fields;
};

} // namespace vesk
