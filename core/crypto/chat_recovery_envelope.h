#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

// The account identity key sealed under a key derived from the recovery
// secret, signed by that identity and bound to the user id. The service
// keeps it; the device never stores it.
struct ChatRecoveryEnvelope {
    // How the key is derived from the secret: the current HKDF, or the
    // Argon2id of older envelopes (read only).
    enum class Kdf : std::uint8_t { Hkdf, Argon2id };

    static constexpr qint64 kVersion = 1;

    qint64 version = 0;
    JsonObject kdf;
    QString salt;
    QString nonce;
    QString envelope;
    QString signature;

    // {version, kdf, salt, nonce, envelope, signature}.
    [[nodiscard]] JsonObject toJson() const;
    // Tolerant: a version that does not read as an integer is 0, a kdf that
    // is not an object is empty, absent texts are empty; validate decides.
    [[nodiscard]] static ChatRecoveryEnvelope fromJson(const JsonObject& json);
    // FormatError "unsupported recovery envelope" unless the descriptor is
    // one of the two, the version positive and the signature 64 bytes of
    // strict base64url ("invalid base64url" for a signature that is not).
    void validate() const;

    // The descriptors, compared by canonical text (key order is free).
    [[nodiscard]] static JsonObject currentDescriptor();
    [[nodiscard]] static JsonObject argon2idDescriptor();
    [[nodiscard]] static std::optional<Kdf> kdfOf(const JsonObject& descriptor);

    // What the AES-GCM seal binds (canonical UTF-8).
    [[nodiscard]] static QByteArray encryptionAad(qint64 userId, const QString& publicKeyText, qint64 version,
                                                  const JsonObject& kdf, const QString& salt, const QString& nonce);
    // What the identity signs (canonical UTF-8): the associated data's fields
    // under their own context, and the sealed text.
    [[nodiscard]] static QByteArray signedPayload(qint64 userId, const QString& publicKeyText, qint64 version,
                                                  const JsonObject& kdf, const QString& salt, const QString& nonce,
                                                  const QString& envelope);
};

} // namespace vesk
