#pragma once

#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

// An identity reset written down before it is sent: the new account
// identity, the new device key set and the new recovery code, so a reset
// torn apart by a crash or a lost answer can be finished from it. Holds
// private keys: `wipe` on every path (the members wipe themselves too).
struct ChatE2EEV4ResetStage {
    static constexpr qint64 kVersion = 1;

    Ed25519KeyPair account;
    ChatDeviceKeyMaterial device;
    QString recoveryCode;

    // The account public key as b64.
    [[nodiscard]] QString accountPublicKey() const;
    void wipe() noexcept;

    // {version, user_id, account, device, recovery_code}.
    [[nodiscard]] static QString text(qint64 userId, const Ed25519KeyPair& account,
                                      const ChatDeviceKeyMaterial& device, const QString& recoveryCode);

    // A stored stage against the device status the service just gave.
    // None when the status does not show the staged identity registered
    // (the reset never took). Throws "invalid_e2ee_reset_stage" for text
    // that is no JSON object, another version or user, keys that disagree or
    // an empty code; the identity's and the key set's readers' errors for
    // their records. Any failure means the stage can never be committed.
    [[nodiscard]] static std::optional<ChatE2EEV4ResetStage> read(const QString& text, qint64 userId,
                                                                  const JsonObject& status);

    // True only when `registered` is the JSON true and the text forms of
    // `account`.`account_identity_public_key` and `device`.`id` equal the
    // given texts.
    [[nodiscard]] static bool statusMatches(const JsonObject& status, const QString& accountPublicKey,
                                            const QString& deviceId);
};

} // namespace vesk
