#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>

namespace vesk {

// What a ratchet message says about its keys: the sender's ratchet public
// key, the length of its previous sending chain and the message's number.
struct ChatRatchetHeader {
    QByteArray dh;
    qint64 pn = 0;
    qint64 n = 0;

    // dh, pn, n.
    [[nodiscard]] JsonObject toJson() const;
    // FormatError "invalid base64url", "invalid X25519 public key" or
    // "invalid ratchet counter".
    [[nodiscard]] static ChatRatchetHeader fromJson(const JsonObject& json);
};

// One encrypted ratchet message as it travels.
struct ChatRatchetEnvelope {
    static constexpr int kVersion = 4;
    static constexpr qsizetype kNonceSize = 12;
    static constexpr qsizetype kTagSize = 16;
    static constexpr qsizetype kMaxCiphertextSize = 16 * 1024 * 1024;

    QString sessionId;
    ChatRatchetHeader header;
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray mac;

    [[nodiscard]] JsonObject toJson() const;
    // FormatError "unsupported ratchet envelope", the header's and the
    // byte fields' errors, or validate's.
    [[nodiscard]] static ChatRatchetEnvelope fromJson(const JsonObject& json);
    // FormatError "invalid ratchet envelope" or "invalid ratchet header key".
    void validate() const;
};

// The scheme name both records carry.
[[nodiscard]] QString ratchetSchemeName();

} // namespace vesk
