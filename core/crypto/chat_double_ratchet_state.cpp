#include "core/crypto/chat_double_ratchet_state.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_x3dh_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/x25519.h"
#include "core/crypto/secret_scratch.h"

#include <algorithm>

namespace vesk {

namespace {

using crypto_detail::b64OfSecret;
using crypto_detail::throwFormatError;
using crypto_detail::WipedOnExit;

std::optional<SecureBytes> copyOf(const std::optional<SecureBytes>& bytes)
{
    return bytes ? std::optional<SecureBytes>(bytes->copy()) : std::nullopt;
}

SecureBytes secretOf(const JsonValue& value)
{
    QByteArray bytes = e2ee::b64decode(value);
    const WipedOnExit wiped{bytes};
    return SecureBytes(bytes);
}

std::optional<SecureBytes> optionalSecretOf(const JsonValue& value)
{
    return value.isNull() ? std::nullopt : std::optional<SecureBytes>(secretOf(value));
}

// Milliseconds always, microseconds only when there are any.
QString timeText(Instant time)
{
    QString text = time.toIso8601Utc();
    const qint64 subMillis = ((time.micros() % 1000) + 1000) % 1000;
    if (subMillis == 0) {
        text.remove(text.size() - 4, 3);
    }
    return text;
}

Instant timeOf(const JsonValue& value)
{
    const std::optional<Instant> time = Instant::parseIso8601(fieldText(value));
    if (!time) {
        throwFormatError("Invalid date format");
    }
    return *time;
}

} // namespace

ChatRatchetSkippedKeys::ChatRatchetSkippedKeys(const ChatRatchetSkippedKeys& other)
{
    m_entries.reserve(other.m_entries.size());
    for (const Entry& entry : other.m_entries) {
        m_entries.emplace_back(entry.first, entry.second.copy());
    }
}

ChatRatchetSkippedKeys& ChatRatchetSkippedKeys::operator=(const ChatRatchetSkippedKeys& other)
{
    if (this != &other) {
        *this = ChatRatchetSkippedKeys(other);
    }
    return *this;
}

const SecureBytes* ChatRatchetSkippedKeys::find(const QString& id) const
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.first == id; });
    return found == m_entries.end() ? nullptr : &found->second;
}

void ChatRatchetSkippedKeys::insert(const QString& id, SecureBytes key)
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.first == id; });
    if (found != m_entries.end()) {
        found->second = std::move(key);
    } else {
        m_entries.emplace_back(id, std::move(key));
    }
}

bool ChatRatchetSkippedKeys::remove(const QString& id)
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.first == id; });
    if (found == m_entries.end()) {
        return false;
    }
    m_entries.erase(found); // SecureBytes wipes as it goes
    return true;
}

void ChatRatchetSkippedKeys::evictOldestAbove(qsizetype limit)
{
    if (size() > limit) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + (size() - limit));
    }
}

ChatDoubleRatchetState::Fields ChatDoubleRatchetState::Fields::copy() const
{
    return Fields{
        .sessionId = sessionId,
        .localDeviceId = localDeviceId,
        .remoteDeviceId = remoteDeviceId,
        .rootKey = rootKey.copy(),
        .localRatchetPrivateKey = localRatchetPrivateKey.copy(),
        .localRatchetPublicKey = localRatchetPublicKey,
        .remoteRatchetPublicKey = remoteRatchetPublicKey,
        .sendingChainKey = copyOf(sendingChainKey),
        .receivingChainKey = copyOf(receivingChainKey),
        .sendingMessageNumber = sendingMessageNumber,
        .receivingMessageNumber = receivingMessageNumber,
        .previousSendingChainLength = previousSendingChainLength,
        .skippedMessageKeys = skippedMessageKeys,
        .createdAt = createdAt,
        .lastUsedAt = lastUsedAt,
    };
}

ChatDoubleRatchetState& ChatDoubleRatchetState::operator=(const ChatDoubleRatchetState& other)
{
    if (this != &other) {
        m_fields = other.m_fields.copy();
    }
    return *this;
}

X25519KeyPair ChatDoubleRatchetState::localRatchetKeyPair() const
{
    return ratchetKeyPair(m_fields.localRatchetPrivateKey, m_fields.localRatchetPublicKey);
}

X25519KeyPair ChatDoubleRatchetState::ratchetKeyPair(const SecureBytes& privateKey, const QByteArray& publicKey)
{
    const auto invalid = [] { throwFormatError("invalid X25519 private key"); };
    if (privateKey.size() != X25519KeyPair::kKeySize || !x3dh::isUsableX25519Public(publicKey)) {
        invalid();
    }
    X25519KeyPair pair = X25519KeyPair::fromPrivateKey(privateKey.view());
    // A public half that is not the private key's would send the peer a key
    // nobody holds.
    if (!constantTimeEquals(pair.publicKey(), publicKey)) {
        pair.destroy();
        invalid();
    }
    return pair;
}

ChatDoubleRatchetState ChatDoubleRatchetState::copyWith(Patch patch) const
{
    Fields next = m_fields.copy();
    const auto take = [](auto& target, auto& value) {
        if (value) {
            target = std::move(*value);
        }
    };
    take(next.rootKey, patch.rootKey);
    take(next.localRatchetPrivateKey, patch.localRatchetPrivateKey);
    take(next.localRatchetPublicKey, patch.localRatchetPublicKey);
    take(next.sendingMessageNumber, patch.sendingMessageNumber);
    take(next.receivingMessageNumber, patch.receivingMessageNumber);
    take(next.previousSendingChainLength, patch.previousSendingChainLength);
    take(next.skippedMessageKeys, patch.skippedMessageKeys);
    take(next.lastUsedAt, patch.lastUsedAt);
    if (patch.remoteRatchetPublicKey) {
        next.remoteRatchetPublicKey = std::move(patch.remoteRatchetPublicKey);
    }
    if (patch.sendingChainKey) {
        next.sendingChainKey = std::move(patch.sendingChainKey);
    }
    if (patch.receivingChainKey) {
        next.receivingChainKey = std::move(patch.receivingChainKey);
    }
    return ChatDoubleRatchetState(std::move(next));
}

QString ChatDoubleRatchetState::skippedKeyId(const QByteArray& remoteRatchetPublicKey, qint64 messageNumber)
{
    return b64(remoteRatchetPublicKey) + QLatin1Char(':') + QString::number(messageNumber);
}

JsonObject ChatDoubleRatchetState::toJson() const
{
    JsonObject json{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("session_id"), m_fields.sessionId},
        {QStringLiteral("local_device_id"), m_fields.localDeviceId},
        {QStringLiteral("remote_device_id"), m_fields.remoteDeviceId},
        {QStringLiteral("root_key"), b64OfSecret(m_fields.rootKey)},
        {QStringLiteral("local_ratchet_private_key"), b64OfSecret(m_fields.localRatchetPrivateKey)},
        {QStringLiteral("local_ratchet_public_key"), b64(m_fields.localRatchetPublicKey)},
    };
    if (m_fields.remoteRatchetPublicKey) {
        json.insert(QStringLiteral("remote_ratchet_public_key"), b64(*m_fields.remoteRatchetPublicKey));
    }
    if (m_fields.sendingChainKey) {
        json.insert(QStringLiteral("sending_chain_key"), b64OfSecret(*m_fields.sendingChainKey));
    }
    if (m_fields.receivingChainKey) {
        json.insert(QStringLiteral("receiving_chain_key"), b64OfSecret(*m_fields.receivingChainKey));
    }
    JsonObject skipped;
    for (const ChatRatchetSkippedKeys::Entry& entry : m_fields.skippedMessageKeys.entries()) {
        skipped.insert(entry.first, b64OfSecret(entry.second));
    }
    json.insert(QStringLiteral("sending_message_number"), m_fields.sendingMessageNumber);
    json.insert(QStringLiteral("receiving_message_number"), m_fields.receivingMessageNumber);
    json.insert(QStringLiteral("previous_sending_chain_length"), m_fields.previousSendingChainLength);
    json.insert(QStringLiteral("skipped_message_keys"), std::move(skipped));
    json.insert(QStringLiteral("created_at"), timeText(m_fields.createdAt));
    json.insert(QStringLiteral("last_used_at"), timeText(m_fields.lastUsedAt));
    return json;
}

ChatDoubleRatchetState ChatDoubleRatchetState::fromJson(const JsonObject& json)
{
    const JsonValue& version = json.value(u"version");
    if (!version.isInt() || version.toInt() != kVersion) {
        throwFormatError("unsupported double ratchet state");
    }
    const JsonValue& skippedJson = json.value(u"skipped_message_keys");
    if (!skippedJson.isObject()) {
        throwFormatError("invalid skipped message keys");
    }
    const JsonValue& remote = json.value(u"remote_ratchet_public_key");
    Fields fields{
        .sessionId = fieldText(json.value(u"session_id")),
        .localDeviceId = fieldText(json.value(u"local_device_id")),
        .remoteDeviceId = fieldText(json.value(u"remote_device_id")),
        .rootKey = secretOf(json.value(u"root_key")),
        .localRatchetPrivateKey = secretOf(json.value(u"local_ratchet_private_key")),
        .localRatchetPublicKey = x3dh::xPublic(json.value(u"local_ratchet_public_key")),
        .remoteRatchetPublicKey =
            remote.isNull() ? std::nullopt : std::optional<QByteArray>(x3dh::xPublic(remote)),
        .sendingChainKey = optionalSecretOf(json.value(u"sending_chain_key")),
        .receivingChainKey = optionalSecretOf(json.value(u"receiving_chain_key")),
        .sendingMessageNumber = x3dh::ratchetCounter(json.value(u"sending_message_number")),
        .receivingMessageNumber = x3dh::ratchetCounter(json.value(u"receiving_message_number")),
        .previousSendingChainLength = x3dh::ratchetCounter(json.value(u"previous_sending_chain_length")),
        .skippedMessageKeys = {},
        .createdAt = timeOf(json.value(u"created_at")),
        .lastUsedAt = timeOf(json.value(u"last_used_at")),
    };
    for (const JsonObject::Entry& entry : skippedJson.toObject()) {
        fields.skippedMessageKeys.append(entry.key, secretOf(entry.value));
    }
    return ChatDoubleRatchetState(std::move(fields));
}

} // namespace vesk
