#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// What the initiator of a pairwise session sends beside its first ratchet
// message, so the responder can derive the same secret
// ("x3dh-x25519-ed25519-v1").
struct ChatX3dhInitialMessage {
    static constexpr int kVersion = 4;

    QString sessionId;
    qint64 senderUserId = 0;
    QString senderAccountIdentityPublicKey;
    JsonObject senderDevice;
    QByteArray senderEphemeralPublicKey; // X25519
    qint64 targetUserId = 0;
    QString targetDeviceId;
    qint64 targetSignedPreKeyId = 0;
    std::optional<qint64> targetOneTimePreKeyId;

    // target_one_time_prekey_id only when there is one, never as null.
    [[nodiscard]] JsonObject toJson() const;
    // FormatError "unsupported X3DH message", "invalid user id", "invalid
    // positive integer", "invalid base64url" or "invalid X25519 public key".
    [[nodiscard]] static ChatX3dhInitialMessage fromJson(const JsonObject& json);
};

[[nodiscard]] QString x3dhSchemeName();

} // namespace vesk
