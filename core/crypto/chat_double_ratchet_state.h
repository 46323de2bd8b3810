#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vesk {

class X25519KeyPair;

// The keys of messages not yet received, oldest first: insertion order is
// eviction order, and the JSON form keeps it. Each key is a wiped buffer;
// copies are deep, so wiping one map never touches another.
class ChatRatchetSkippedKeys {
public:
    using Entry = std::pair<QString, SecureBytes>;

    ChatRatchetSkippedKeys() = default;
    ChatRatchetSkippedKeys(const ChatRatchetSkippedKeys& other);
    ChatRatchetSkippedKeys& operator=(const ChatRatchetSkippedKeys& other);
    ChatRatchetSkippedKeys(ChatRatchetSkippedKeys&&) noexcept = default;
    ChatRatchetSkippedKeys& operator=(ChatRatchetSkippedKeys&&) noexcept = default;

    [[nodiscard]] qsizetype size() const noexcept { return qsizetype(m_entries.size()); }
    [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return m_entries; }
    [[nodiscard]] const SecureBytes* find(const QString& id) const;

    // A key already held under `id` is replaced in its place, as a map does.
    void insert(const QString& id, SecureBytes key);
    // For an `id` known to be new (a JSON object's keys are unique).
    void append(QString id, SecureBytes key) { m_entries.emplace_back(std::move(id), std::move(key)); }
    // Removes and wipes; false when absent.
    bool remove(const QString& id);
    // Drops (and wipes) the oldest keys until at most `limit` remain.
    void evictOldestAbove(qsizetype limit);

private:
    std::vector<Entry> m_entries;
};

// One pairwise session's ratchet, as an immutable value: every state owns
// its own copies of its key bytes (copying a state copies them), so a state
// handed back by an operation never shares a buffer with the caller's.
//
// Reading is lenient on purpose: fromJson checks only the shapes of the
// stored values, and the engine validates the whole state before each use.
class ChatDoubleRatchetState {
public:
    static constexpr int kVersion = 4;

    struct Fields {
        QString sessionId;
        QString localDeviceId;
        QString remoteDeviceId;
        SecureBytes rootKey;
        SecureBytes localRatchetPrivateKey;
        QByteArray localRatchetPublicKey;
        std::optional<QByteArray> remoteRatchetPublicKey = {};
        std::optional<SecureBytes> sendingChainKey = {};
        std::optional<SecureBytes> receivingChainKey = {};
        qint64 sendingMessageNumber = 0;
        qint64 receivingMessageNumber = 0;
        qint64 previousSendingChainLength = 0;
        ChatRatchetSkippedKeys skippedMessageKeys = {};
        Instant createdAt;
        Instant lastUsedAt;

        [[nodiscard]] Fields copy() const;
    };

    // What copyWith may change; a field left empty keeps its value, so no
    // optional field can be cleared this way.
    struct Patch {
        std::optional<SecureBytes> rootKey = {};
        std::optional<SecureBytes> localRatchetPrivateKey = {};
        std::optional<QByteArray> localRatchetPublicKey = {};
        std::optional<QByteArray> remoteRatchetPublicKey = {};
        std::optional<SecureBytes> sendingChainKey = {};
        std::optional<SecureBytes> receivingChainKey = {};
        std::optional<qint64> sendingMessageNumber = {};
        std::optional<qint64> receivingMessageNumber = {};
        std::optional<qint64> previousSendingChainLength = {};
        std::optional<ChatRatchetSkippedKeys> skippedMessageKeys = {};
        std::optional<Instant> lastUsedAt = {};
    };

    explicit ChatDoubleRatchetState(Fields fields) noexcept : m_fields(std::move(fields)) {}
    ChatDoubleRatchetState(const ChatDoubleRatchetState& other) : m_fields(other.m_fields.copy()) {}
    ChatDoubleRatchetState& operator=(const ChatDoubleRatchetState& other);
    ChatDoubleRatchetState(ChatDoubleRatchetState&&) noexcept = default;
    ChatDoubleRatchetState& operator=(ChatDoubleRatchetState&&) noexcept = default;

    [[nodiscard]] const Fields& fields() const noexcept { return m_fields; }
    [[nodiscard]] const QString& sessionId() const noexcept { return m_fields.sessionId; }
    [[nodiscard]] const QString& localDeviceId() const noexcept { return m_fields.localDeviceId; }
    [[nodiscard]] const QString& remoteDeviceId() const noexcept { return m_fields.remoteDeviceId; }
    [[nodiscard]] const SecureBytes& rootKey() const noexcept { return m_fields.rootKey; }
    [[nodiscard]] const QByteArray& localRatchetPublicKey() const noexcept { return m_fields.localRatchetPublicKey; }
    [[nodiscard]] const std::optional<QByteArray>& remoteRatchetPublicKey() const noexcept
    {
        return m_fields.remoteRatchetPublicKey;
    }
    [[nodiscard]] bool hasSendingChain() const noexcept { return m_fields.sendingChainKey.has_value(); }
    [[nodiscard]] bool hasReceivingChain() const noexcept { return m_fields.receivingChainKey.has_value(); }
    [[nodiscard]] qint64 sendingMessageNumber() const noexcept { return m_fields.sendingMessageNumber; }
    [[nodiscard]] qint64 receivingMessageNumber() const noexcept { return m_fields.receivingMessageNumber; }
    [[nodiscard]] qint64 previousSendingChainLength() const noexcept { return m_fields.previousSendingChainLength; }
    [[nodiscard]] const ChatRatchetSkippedKeys& skippedMessageKeys() const noexcept
    {
        return m_fields.skippedMessageKeys;
    }
    [[nodiscard]] Instant createdAt() const noexcept { return m_fields.createdAt; }
    [[nodiscard]] Instant lastUsedAt() const noexcept { return m_fields.lastUsedAt; }

    // The own ratchet pair, built from the private bytes; throws FormatError
    // "invalid X25519 private key" unless they make the stored public half.
    [[nodiscard]] X25519KeyPair localRatchetKeyPair() const;
    [[nodiscard]] static X25519KeyPair ratchetKeyPair(const SecureBytes& privateKey, const QByteArray& publicKey);

    [[nodiscard]] ChatDoubleRatchetState copyWith(Patch patch) const;

    // The identifier a skipped key is kept under: the sender's ratchet key
    // in base64url, ":" and the message number.
    [[nodiscard]] static QString skippedKeyId(const QByteArray& remoteRatchetPublicKey, qint64 messageNumber);

    [[nodiscard]] JsonObject toJson() const;
    // FormatError "unsupported double ratchet state", "invalid skipped
    // message keys", "invalid base64url", "invalid X25519 public key",
    // "invalid ratchet counter" or "Invalid date format".
    [[nodiscard]] static ChatDoubleRatchetState fromJson(const JsonObject& json);

private:
    Fields m_fields;
};

} // namespace vesk
