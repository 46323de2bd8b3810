#pragma once

#include "core/json/json_value.h"
#include "core/util/errors.h"
#include "core/util/instant.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QString>

namespace vesk {

class Clock;
class RandomSource;

// A refusal of the group sender-key engine, by its snake_case code
// ("invalid_group_message_header", ...); the text form holds nothing else.
class ChatGroupSenderKeyException : public VeskError {
public:
    explicit ChatGroupSenderKeyException(QString code);

    [[nodiscard]] const QString& code() const noexcept { return message(); }
    // "ChatGroupSenderKeyException: <code>"
    [[nodiscard]] QString toString() const override;
};

// This device's sending chain in one group: the chain key of the next
// message to encrypt. Immutable but for `destroy`; each state owns its copy
// of the chain key.
class ChatGroupSenderKeyState {
public:
    struct Fields {
        QString groupId;
        QString rosterHash;
        QString senderDeviceId;
        QString keyId;
        qint64 iteration = 0;
        QByteArray chainKey; // copied in; the caller wipes its own buffer
        Instant createdAt;
    };

    explicit ChatGroupSenderKeyState(const Fields& fields);
    ChatGroupSenderKeyState(const ChatGroupSenderKeyState& other);
    ChatGroupSenderKeyState& operator=(const ChatGroupSenderKeyState& other);
    ChatGroupSenderKeyState(ChatGroupSenderKeyState&&) noexcept = default;
    ChatGroupSenderKeyState& operator=(ChatGroupSenderKeyState&&) noexcept = default;
    ~ChatGroupSenderKeyState() = default;

    [[nodiscard]] const QString& groupId() const noexcept { return m_groupId; }
    [[nodiscard]] const QString& rosterHash() const noexcept { return m_rosterHash; }
    [[nodiscard]] const QString& senderDeviceId() const noexcept { return m_senderDeviceId; }
    [[nodiscard]] const QString& keyId() const noexcept { return m_keyId; }
    [[nodiscard]] qint64 iteration() const noexcept { return m_iteration; }
    [[nodiscard]] const SecureBytes& chainKey() const noexcept { return m_chainKey; }
    [[nodiscard]] Instant createdAt() const noexcept { return m_createdAt; }

    // {group_id, roster_hash, sender_device_id, key_id, iteration,
    // chain_key (b64), created_at (UTC, milliseconds, microseconds when any)}.
    [[nodiscard]] JsonObject toJson() const;
    // Tolerant base64 for the key; a missing or unreadable `created_at`
    // reads as the epoch (so the chain rotates at once). Throws
    // ChatGroupSenderKeyException "invalid_group_sender_state" or
    // "invalid_group_message" for a state that could not encrypt.
    [[nodiscard]] static ChatGroupSenderKeyState fromJson(const JsonObject& json);
    [[nodiscard]] ChatGroupSenderKeyState copyWith(const SecureBytes& chainKey, qint64 iteration) const;
    // Zeroes the chain key in place.
    void destroy() noexcept;

private:
    QString m_groupId;
    QString m_rosterHash;
    QString m_senderDeviceId;
    QString m_keyId;
    qint64 m_iteration = 0;
    SecureBytes m_chainKey;
    Instant m_createdAt;
};

// One encrypted group message and what the sender does next with it.
struct ChatGroupSenderEncryption {
    JsonObject header;
    QString ciphertext; // b64 of ciphertext and tag
    QString iv;         // b64 of the 12-byte nonce
    // The chain key at the header's iteration, carried by the distributions.
    SecureBytes distributionChainKey;
    ChatGroupSenderKeyState nextState;

    void destroyDistribution() noexcept { distributionChainKey.wipe(); }
};

// The group sender-key chains: one AES-256-GCM encryption per message under
// a key derived from the chain at its iteration, the header as associated
// data. Keeps no state; the random source and clock are injected.
class ChatGroupSenderKey {
public:
    static constexpr qint64 kMaxMessagesPerChain = 100;
    static constexpr qint64 kMaxChainAgeMicros = 86'400'000'000LL;

    ChatGroupSenderKey(RandomSource& random, const Clock& clock) : m_random(random), m_clock(clock) {}

    // A new chain at iteration 0, created now.
    [[nodiscard]] ChatGroupSenderKeyState generate(const QString& groupId, const QString& rosterHash,
                                                   const QString& senderDeviceId) const;
    // The given state stays as it is; only the result's next state moves on.
    [[nodiscard]] ChatGroupSenderEncryption encrypt(const QString& clientMessageId, const QString& messageType,
                                                    QByteArrayView plaintext, qint64 senderUserId,
                                                    const ChatGroupSenderKeyState& state) const;
    // The plaintext under the chain key a distribution delivered (not wiped
    // here).
    [[nodiscard]] static SecureBytes decrypt(const QString& ciphertext, const SecureBytes& chainKey,
                                             const JsonObject& header, const QString& nonce);
    // The roster changed, the chain encrypted 100 messages, or it is 24 hours
    // old by the clock.
    [[nodiscard]] bool mustRotate(const ChatGroupSenderKeyState& state, const QString& rosterHash) const;

    [[nodiscard]] static JsonObject distributionPayload(const SecureBytes& chainKey, const JsonObject& header);
    // The 32 chain key bytes a distribution bound to `header` carries.
    [[nodiscard]] static SecureBytes validateDistribution(const JsonObject& distribution, const JsonObject& header);
    // Throws "invalid_group_message_header" for a header that breaks a rule.
    static void validateHeader(const JsonObject& header);

    // An integer, or a text holding one; at least 1 (0 with `allowZero`),
    // else -1. Fractions and other values are -1.
    [[nodiscard]] static qint64 positiveInt(const JsonValue& value, bool allowZero = false);
    // HMAC-SHA256 under the chain key over "vesk-group-sender-key-v1|" label
    // "|" iteration.
    [[nodiscard]] static SecureBytes derive(const SecureBytes& chainKey, QLatin1StringView label, qint64 iteration);

private:
    static void validateIdentity(const QString& groupId, const QString& rosterHash, const QString& senderDeviceId);
    static void validateMessage(const ChatGroupSenderKeyState& state, const QString& clientMessageId,
                                const QString& messageType, qint64 senderUserId);

    RandomSource& m_random;
    const Clock& m_clock;
};

} // namespace vesk
