#include "core/crypto/chat_group_sender_key.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/crypto/secret_scratch.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "core/util/sha256.h"

#include <algorithm>

namespace vesk {
namespace {

const QString kSenderKeyScheme = QStringLiteral("sender-key-ratchet-aes-gcm-v5");
const QString kSenderKeyContext = QStringLiteral("vesk-group-message-v5");
const QString kSenderKeyDistributionContext = QStringLiteral("vesk-group-sender-key-distribution-v1");

[[noreturn]] void refuseSenderKey(const char* code)
{
    throw ChatGroupSenderKeyException(QString::fromLatin1(code));
}

bool isGroupRosterHash(const QString& text)
{
    if (text.size() < 20 || text.size() > 128) {
        return false;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isJsonNumberOf(const JsonValue& value, double expected)
{
    return (value.isInt() && value.toInt() == qint64(expected)) || (value.isDouble() && value.toDouble() == expected);
}

// Equality of decoded JSON values: numbers by value, everything else as is.
bool sameJsonValue(const JsonValue& a, const JsonValue& b)
{
    if (a.isNumber() && b.isNumber()) {
        if (a.isInt() && b.isInt()) {
            return a.toInt() == b.toInt();
        }
        const double x = a.isInt() ? double(a.toInt()) : a.toDouble();
        const double y = b.isInt() ? double(b.toInt()) : b.toDouble();
        return x == y;
    }
    return a == b;
}

bool usableGroupChainKey(QByteArrayView key)
{
    return key.size() == 32 && !crypto_detail::isAllZero(key);
}

// Milliseconds always, microseconds only when there are any.
QString groupTimeText(Instant time)
{
    QString text = time.toIso8601Utc();
    const qint64 subMillis = ((time.micros() % 1000) + 1000) % 1000;
    if (subMillis == 0) {
        text.remove(text.size() - 4, 3);
    }
    return text;
}

QByteArray tolerantBytes(const JsonValue& value)
{
    return b64decodeTolerant(fieldText(value));
}

} // namespace

ChatGroupSenderKeyException::ChatGroupSenderKeyException(QString code) : VeskError(std::move(code)) {}

QString ChatGroupSenderKeyException::toString() const
{
    return QStringLiteral("ChatGroupSenderKeyException: ") + code();
}

// ---- the state ----

ChatGroupSenderKeyState::ChatGroupSenderKeyState(const Fields& fields)
    : m_groupId(fields.groupId), m_rosterHash(fields.rosterHash), m_senderDeviceId(fields.senderDeviceId),
      m_keyId(fields.keyId), m_iteration(fields.iteration), m_chainKey(QByteArrayView(fields.chainKey)),
      m_createdAt(fields.createdAt)
{
}

ChatGroupSenderKeyState::ChatGroupSenderKeyState(const ChatGroupSenderKeyState& other)
    : m_groupId(other.m_groupId), m_rosterHash(other.m_rosterHash), m_senderDeviceId(other.m_senderDeviceId),
      m_keyId(other.m_keyId), m_iteration(other.m_iteration), m_chainKey(other.m_chainKey.copy()),
      m_createdAt(other.m_createdAt)
{
}

ChatGroupSenderKeyState& ChatGroupSenderKeyState::operator=(const ChatGroupSenderKeyState& other)
{
    if (this != &other) {
        ChatGroupSenderKeyState copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonObject ChatGroupSenderKeyState::toJson() const
{
    return JsonObject{
        {QStringLiteral("group_id"), m_groupId},
        {QStringLiteral("roster_hash"), m_rosterHash},
        {QStringLiteral("sender_device_id"), m_senderDeviceId},
        {QStringLiteral("key_id"), m_keyId},
        {QStringLiteral("iteration"), m_iteration},
        {QStringLiteral("chain_key"), crypto_detail::b64OfSecret(m_chainKey)},
        {QStringLiteral("created_at"), groupTimeText(m_createdAt)},
    };
}

ChatGroupSenderKeyState ChatGroupSenderKeyState::fromJson(const JsonObject& json)
{
    QByteArray chainKey = tolerantBytes(json.value(u"chain_key"));
    const crypto_detail::WipedOnExit wiped{chainKey};
    const std::optional<Instant> created = Instant::parseIso8601(fieldText(json.value(u"created_at")).trimmed());
    ChatGroupSenderKeyState state(Fields{
        .groupId = fieldText(json.value(u"group_id")),
        .rosterHash = fieldText(json.value(u"roster_hash")),
        .senderDeviceId = fieldText(json.value(u"sender_device_id")),
        .keyId = fieldText(json.value(u"key_id")),
        .iteration = ChatGroupSenderKey::positiveInt(json.value(u"iteration"), true),
        .chainKey = chainKey,
        .createdAt = created.value_or(Instant::fromMicros(0)),
    });
    if (state.m_groupId.trimmed().isEmpty() || !isGroupRosterHash(state.m_rosterHash)
        || state.m_senderDeviceId.trimmed().isEmpty()) {
        refuseSenderKey("invalid_group_sender_state");
    }
    if (state.m_chainKey.size() != 32 || state.m_iteration < 0) {
        refuseSenderKey("invalid_group_message");
    }
    if (state.m_keyId.trimmed().isEmpty()) {
        refuseSenderKey("invalid_group_sender_state");
    }
    return state;
}

ChatGroupSenderKeyState ChatGroupSenderKeyState::copyWith(const SecureBytes& chainKey, qint64 iteration) const
{
    ChatGroupSenderKeyState next(*this);
    next.m_chainKey = chainKey.copy();
    next.m_iteration = iteration;
    return next;
}

void ChatGroupSenderKeyState::destroy() noexcept
{
    if (!m_chainKey.isEmpty()) {
        std::fill_n(m_chainKey.data(), m_chainKey.size(), static_cast<unsigned char>(0));
    }
}

// ---- the engine ----

qint64 ChatGroupSenderKey::positiveInt(const JsonValue& value, bool allowZero)
{
    qint64 number = -1;
    if (value.isInt()) {
        number = value.toInt();
    } else if (value.isString()) {
        const QString text = value.toString().trimmed();
        qsizetype i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            ++i;
        }
        bool ok = i < text.size() && text.size() - i <= 18;
        qint64 parsed = 0;
        for (; ok && i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            ok = c >= u'0' && c <= u'9';
            parsed = parsed * 10 + (c - u'0');
        }
        if (ok) {
            number = negative ? -parsed : parsed;
        }
    }
    const qint64 floor = allowZero ? 0 : 1;
    return number >= floor ? number : -1;
}

SecureBytes ChatGroupSenderKey::derive(const SecureBytes& chainKey, QLatin1StringView label, qint64 iteration)
{
    const QByteArray message = QByteArrayLiteral("vesk-group-sender-key-v1|") + QByteArrayView(label).toByteArray() + '|'
        + QByteArray::number(iteration);
    return hmacSha256(chainKey.view(), message);
}

void ChatGroupSenderKey::validateIdentity(const QString& groupId, const QString& rosterHash,
                                          const QString& senderDeviceId)
{
    if (groupId.trimmed().isEmpty() || !isGroupRosterHash(rosterHash) || senderDeviceId.trimmed().isEmpty()) {
        refuseSenderKey("invalid_group_sender_state");
    }
}

void ChatGroupSenderKey::validateMessage(const ChatGroupSenderKeyState& state, const QString& clientMessageId,
                                         const QString& messageType, qint64 senderUserId)
{
    validateIdentity(state.groupId(), state.rosterHash(), state.senderDeviceId());
    if (state.chainKey().size() != 32 || state.iteration() < 0 || clientMessageId.trimmed().isEmpty()
        || senderUserId < 1 || messageType.trimmed().isEmpty()) {
        refuseSenderKey("invalid_group_message");
    }
}

void ChatGroupSenderKey::validateHeader(const JsonObject& header)
{
    const auto text = [&header](QStringView key) { return fieldText(header.value(key)); };
    const bool valid = isJsonNumberOf(header.value(u"version"), 5)
        && header.value(u"scheme") == JsonValue(kSenderKeyScheme) && header.value(u"context") == JsonValue(kSenderKeyContext)
        && !text(u"group_id").trimmed().isEmpty() && isGroupRosterHash(text(u"roster_hash"))
        && positiveInt(header.value(u"sender_user_id")) > 0 && !text(u"sender_device_id").trimmed().isEmpty()
        && !text(u"sender_key_id").trimmed().isEmpty() && positiveInt(header.value(u"iteration"), true) >= 0
        && !text(u"client_message_id").trimmed().isEmpty() && !text(u"message_type").trimmed().isEmpty();
    if (!valid) {
        refuseSenderKey("invalid_group_message_header");
    }
}

ChatGroupSenderKeyState ChatGroupSenderKey::generate(const QString& groupId, const QString& rosterHash,
                                                     const QString& senderDeviceId) const
{
    validateIdentity(groupId, rosterHash, senderDeviceId);
    SecureBytes chainKey = SecureBytes::random(m_random, 32);
    QByteArray idInput = QByteArrayLiteral("vesk-group-sender-key-id-v1") + chainKey.view().toByteArray() + groupId.toUtf8()
        + rosterHash.toUtf8() + senderDeviceId.toUtf8();
    const QString keyId = b64(sha256(idInput).left(18));
    wipeBytes(idInput);
    QByteArray keyBytes(chainKey.view().data(), chainKey.size());
    const crypto_detail::WipedOnExit wiped{keyBytes};
    return ChatGroupSenderKeyState(ChatGroupSenderKeyState::Fields{
        .groupId = groupId,
        .rosterHash = rosterHash,
        .senderDeviceId = senderDeviceId,
        .keyId = keyId,
        .iteration = 0,
        .chainKey = keyBytes,
        .createdAt = m_clock.now(),
    });
}

ChatGroupSenderEncryption ChatGroupSenderKey::encrypt(const QString& clientMessageId, const QString& messageType,
                                                      QByteArrayView plaintext, qint64 senderUserId,
                                                      const ChatGroupSenderKeyState& state) const
{
    validateMessage(state, clientMessageId, messageType, senderUserId);
    // SecureBytes wipe themselves on every path.
    const SecureBytes chainKey = state.chainKey().copy();
    const qint64 iteration = state.iteration();
    const SecureBytes messageKey = derive(chainKey, QLatin1StringView("message"), iteration);
    const SecureBytes nextChainKey = derive(chainKey, QLatin1StringView("chain"), iteration);
    JsonObject header{
        {QStringLiteral("version"), 5},
        {QStringLiteral("scheme"), kSenderKeyScheme},
        {QStringLiteral("context"), kSenderKeyContext},
        {QStringLiteral("group_id"), state.groupId()},
        {QStringLiteral("roster_hash"), state.rosterHash()},
        {QStringLiteral("sender_user_id"), senderUserId},
        {QStringLiteral("sender_device_id"), state.senderDeviceId()},
        {QStringLiteral("sender_key_id"), state.keyId()},
        {QStringLiteral("iteration"), iteration},
        {QStringLiteral("client_message_id"), clientMessageId},
        {QStringLiteral("message_type"), messageType.trimmed().toLower()},
    };
    const QByteArray nonce = m_random.bytes(Aes256Gcm::kNonceSize);
    const Aes256Gcm::Sealed sealed =
        Aes256Gcm::seal(messageKey, nonce, plaintext, canonicalJsonUtf8(JsonValue(header)));
    return ChatGroupSenderEncryption{
        .header = std::move(header),
        .ciphertext = b64(sealed.joined()),
        .iv = b64(nonce),
        .distributionChainKey = chainKey.copy(),
        .nextState = state.copyWith(nextChainKey, iteration + 1),
    };
}

SecureBytes ChatGroupSenderKey::decrypt(const QString& ciphertext, const SecureBytes& chainKey,
                                        const JsonObject& header, const QString& nonce)
{
    validateHeader(header);
    if (!usableGroupChainKey(chainKey.view())) {
        refuseSenderKey("invalid_group_chain_key");
    }
    const SecureBytes messageKey =
        derive(chainKey, QLatin1StringView("message"), positiveInt(header.value(u"iteration"), true));
    const QByteArray sealed = b64decodeTolerant(ciphertext);
    const QByteArray iv = b64decodeTolerant(nonce);
    if (sealed.size() <= Aes256Gcm::kTagSize || iv.size() != Aes256Gcm::kNonceSize) {
        refuseSenderKey("invalid_group_ciphertext");
    }
    try {
        return Aes256Gcm::openJoined(messageKey, iv, sealed, canonicalJsonUtf8(JsonValue(header)));
    } catch (const AeadAuthenticationError&) {
        refuseSenderKey("group_message_authentication_failed");
    }
}

bool ChatGroupSenderKey::mustRotate(const ChatGroupSenderKeyState& state, const QString& rosterHash) const
{
    const bool sameRoster = state.rosterHash() == rosterHash;
    const bool roomLeft = state.iteration() < kMaxMessagesPerChain;
    const bool young = m_clock.now().micros() - state.createdAt().micros() < kMaxChainAgeMicros;
    return !(sameRoster && roomLeft && young);
}

JsonObject ChatGroupSenderKey::distributionPayload(const SecureBytes& chainKey, const JsonObject& header)
{
    validateHeader(header);
    if (!usableGroupChainKey(chainKey.view())) {
        refuseSenderKey("invalid_group_chain_key");
    }
    JsonObject payload{
        {QStringLiteral("version"), 1},
        {QStringLiteral("context"), kSenderKeyDistributionContext},
    };
    for (const char16_t* key : {u"group_id", u"roster_hash", u"sender_user_id", u"sender_device_id", u"sender_key_id",
                                u"iteration", u"client_message_id"}) {
        payload.insert(QString::fromUtf16(key), header.value(QStringView(key)));
    }
    payload.insert(QStringLiteral("chain_key"), crypto_detail::b64OfSecret(chainKey));
    return payload;
}

SecureBytes ChatGroupSenderKey::validateDistribution(const JsonObject& distribution, const JsonObject& header)
{
    validateHeader(header);
    bool bound = isJsonNumberOf(distribution.value(u"version"), 1)
        && distribution.value(u"context") == JsonValue(kSenderKeyDistributionContext);
    for (const char16_t* key : {u"group_id", u"roster_hash", u"sender_user_id", u"sender_device_id", u"sender_key_id",
                                u"iteration", u"client_message_id"}) {
        bound = bound && sameJsonValue(distribution.value(QStringView(key)), header.value(QStringView(key)));
    }
    if (!bound) {
        refuseSenderKey("group_distribution_binding_mismatch");
    }
    QByteArray chainKey = tolerantBytes(distribution.value(u"chain_key"));
    const crypto_detail::WipedOnExit wiped{chainKey};
    if (!usableGroupChainKey(chainKey)) {
        refuseSenderKey("invalid_group_chain_key");
    }
    return SecureBytes(QByteArrayView(chainKey));
}

} // namespace vesk
