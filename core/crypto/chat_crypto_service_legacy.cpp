// Reading messages, attachments and call signals of the older P-256 scheme.
// Every refusal is an empty answer; only the own identity's lookup (for
// texts and files), the digest's read and the plaintext store's refusal
// reach the caller.
#include "core/crypto/chat_crypto_service.h"

#include "core/crypto/chat_chunked_file.h"
#include "core/crypto/chat_crypto_protocol.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/crypto_worker.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/crypto/primitives/p256.h"
#include "core/json/json_parser.h"
#include "core/util/errors.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace vesk {

namespace {

const QString kMessageLabel = QStringLiteral("vesk-chat-message-v3");
const QString kAttachmentLabel = QStringLiteral("vesk-chat-attachment-v3");
const QString kCallLabel = QStringLiteral("Vesk Call Signal E2EE v1");
const QString kCallScheme = QStringLiteral("ecdh-p256-call-aes-gcm-v1");

QString legacyText(const JsonValue& value) { return value.isString() ? value.toString() : QString(); }

bool isTrue(const JsonValue& value) { return value.isBool() && value.toBool(); }

// The bundle under `e2ee_bundle`, else under the fallback member.
JsonObject bundleOf(const JsonObject& message, QStringView fallback)
{
    const JsonValue& primary = message.value(u"e2ee_bundle");
    return ChatCryptoService::asMap(primary.isNull() ? message.value(fallback) : primary);
}

// Strict UTF-8 or none.
std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// The ciphertext followed by its tag, opened under the content key.
std::optional<SecureBytes> openMessage(const SecureBytes& key, const QString& ciphertext, const QString& iv,
                                       QByteArrayView aad)
{
    const QByteArray sealed = ChatCryptoService::b64decode(ciphertext);
    if (sealed.size() < Aes256Gcm::kTagSize + 1) {
        return std::nullopt;
    }
    return Aes256Gcm::openJoined(key, ChatCryptoService::b64decode(iv), sealed, aad);
}

QByteArray callSignalAad(const QString& callId, const QString& signalType, const QString& senderFingerprint,
                         const QString& recipientFingerprint)
{
    return QStringList{kCallLabel, callId, signalType, senderFingerprint, recipientFingerprint}.join(u'\n').toUtf8();
}

} // namespace

QCoro::Task<SecureBytes> ChatCryptoService::unwrapContentKey(QString scope, JsonObject wrap, QString label)
{
    const P256PublicKey ephemeral = publicFromJwk(asMap(wrap.value(u"ephemeral_key")));
    QCoro::Task<P256KeyPair> loading = ensureIdentity(std::move(scope));
    P256KeyPair identity = co_await std::move(loading);
    const SecureBytes shared = identity.agree(ephemeral);
    identity.destroy();
    const SecureBytes wrapKey = hkdfSha256(shared.view(), QByteArrayView(""), label.toUtf8(), Aes256Gcm::kKeySize);
    const QByteArray wrapped = b64decode(legacyText(wrap.value(u"wrapped_key")));
    if (wrapped.size() < Aes256Gcm::kTagSize + 1) {
        throw FormatError(QStringLiteral("invalid wrapped key"));
    }
    co_return Aes256Gcm::openJoined(wrapKey, b64decode(legacyText(wrap.value(u"wrap_iv"))), wrapped);
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptText(QString clientMessageId, QString conversationId,
                                                                   QString messageType, QString recipientId,
                                                                   QString senderId, JsonObject expectedSenderKey,
                                                                   JsonObject message, QString ownScope)
{
    QCoro::Task<std::optional<QString>> reading = decryptLegacyText(
        {std::move(clientMessageId), std::move(conversationId), std::move(messageType), std::move(recipientId),
         std::move(senderId), std::move(expectedSenderKey), std::move(message), std::move(ownScope), false});
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptGroupText(QString clientMessageId, QString groupId,
                                                                        QString messageType, QString senderId,
                                                                        JsonObject expectedSenderKey,
                                                                        JsonObject message, QString ownScope)
{
    QString recipient = ownScope;
    QCoro::Task<std::optional<QString>> reading = decryptLegacyText(
        {std::move(clientMessageId), std::move(groupId), std::move(messageType), std::move(recipient),
         std::move(senderId), std::move(expectedSenderKey), std::move(message), std::move(ownScope), true});
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptLegacyText(LegacyText item)
{
    const QString ciphertext = legacyText(item.message.value(u"ciphertext")).trimmed();
    const QString iv = legacyText(item.message.value(u"iv")).trimmed();
    const JsonObject bundle = bundleOf(item.message, item.group ? u"group_e2ee" : u"account_e2ee");
    const JsonValue& version = bundle.value(u"version");
    if (ciphertext.isEmpty() || iv.isEmpty() || bundle.isEmpty() || !version.isInt()
        || version.toInt() != (item.group ? 2 : 3)) {
        co_return std::nullopt;
    }
    const QString own = item.ownScope.trimmed();
    if (!ChatCryptoProtocol::matchesExpected(bundle, {item.clientMessageId, kMessageLabel, item.conversationId,
                                                      item.messageType, item.recipientId, item.senderId})) {
        co_return std::nullopt;
    }
    const bool mine = isTrue(item.message.value(u"is_own")) || isTrue(item.message.value(u"mine"));
    QString senderFingerprint = legacyText(bundle.value(u"sender_key_fingerprint"));
    if (!item.group) {
        senderFingerprint = senderFingerprint.trimmed();
    }
    if (item.expectedSenderKey.isEmpty() || senderFingerprint != keyFingerprint(item.expectedSenderKey)
        || !verifySignedPayload(item.expectedSenderKey, bundle, ciphertext, iv)) {
        co_return std::nullopt;
    }
    if (item.group || item.recipientId.trimmed() == own) {
        // Errors of the own identity's lookup are the caller's to see.
        QCoro::Task<QString> fingerprinting = ensurePublicFingerprint(own);
        const QString ownFingerprint = co_await std::move(fingerprinting);
        if (legacyText(asMap(bundle.value(u"recipient_key_fingerprints")).value(own)) != ownFingerprint) {
            co_return std::nullopt;
        }
    }
    const JsonObject wrap = mine ? asMap(bundle.value(u"sender_wrap"))
        : item.group            ? asMap(asMap(bundle.value(u"recipient_wraps")).value(own))
                                : asMap(bundle.value(u"recipient_wrap"));
    if (wrap.isEmpty()) {
        co_return std::nullopt;
    }
    try {
        QCoro::Task<SecureBytes> unwrapping = unwrapContentKey(own, wrap, kMessageLabel);
        const SecureBytes key = co_await std::move(unwrapping);
        const std::optional<SecureBytes> plain = openMessage(key, ciphertext, iv, ChatCryptoProtocol::aad(bundle));
        if (!plain) {
            co_return std::nullopt;
        }
        co_return strictUtf8(plain->view());
    } catch (const VeskError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptFile(JsonObject bundle, QString encryptedFile,
                                                                   QString clientMessageId, QString conversationId,
                                                                   QString messageType, QString recipientId,
                                                                   QString senderId, JsonObject expectedSenderKey,
                                                                   QString extensionHint, bool own,
                                                                   QString noncePrefix, QString ownScope)
{
    QCoro::Task<std::optional<QString>> reading = decryptFileChunked(
        std::move(bundle), std::move(encryptedFile), std::move(clientMessageId), std::move(conversationId),
        std::move(messageType), std::move(recipientId), std::move(senderId), std::move(expectedSenderKey),
        std::move(extensionHint), own, std::move(noncePrefix), std::move(ownScope), false);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptGroupFile(JsonObject bundle, QString encryptedFile,
                                                                        QString clientMessageId, QString groupId,
                                                                        QString messageType, QString senderId,
                                                                        JsonObject expectedSenderKey,
                                                                        QString extensionHint, bool own,
                                                                        QString noncePrefix, QString ownScope)
{
    QString recipient = ownScope;
    QCoro::Task<std::optional<QString>> reading = decryptFileChunked(
        std::move(bundle), std::move(encryptedFile), std::move(clientMessageId), std::move(groupId),
        std::move(messageType), std::move(recipient), std::move(senderId), std::move(expectedSenderKey),
        std::move(extensionHint), own, std::move(noncePrefix), std::move(ownScope), true);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptFileChunked(
    JsonObject bundle, QString encryptedFile, QString clientMessageId, QString conversationId, QString messageType,
    QString recipientId, QString senderId, JsonObject expectedSenderKey, QString extensionHint, bool own,
    QString noncePrefix, QString ownScope, bool group)
{
    const qint64 generation = temporaryPlaintextGeneration();
    const QString scope = ownScope.trimmed();
    if (!QFileInfo(encryptedFile).isFile() || noncePrefix.trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    const JsonValue& version = bundle.value(u"version");
    if (!version.isInt() || version.toInt() != (group ? 2 : 3)
        || legacyText(bundle.value(u"file_format")) != chunked_file::kFileFormat
        || !ChatCryptoProtocol::matchesExpected(bundle, {clientMessageId, kAttachmentLabel, conversationId, messageType,
                                                         recipientId, senderId})) {
        co_return std::nullopt;
    }
    const QString digest = fieldText(bundle.value(u"ciphertext_sha256"));
    if (expectedSenderKey.isEmpty() || fieldText(bundle.value(u"sender_key_fingerprint")) != keyFingerprint(expectedSenderKey)
        || digest.size() != 64
        || !verifySignedPayload(expectedSenderKey, bundle, QStringLiteral("sha256:") + digest, noncePrefix)) {
        co_return std::nullopt;
    }
    // A read error of the file is the caller's to see.
    QCoro::Task<QString> hashing
        = onCryptoWorker<QString>([encryptedFile] { return chunked_file::sha256HexOfFile(encryptedFile); });
    const QString hashed = co_await std::move(hashing);
    if (hashed != digest) {
        co_return std::nullopt;
    }
    if (group || recipientId.trimmed() == scope) {
        QCoro::Task<QString> fingerprinting = ensurePublicFingerprint(scope);
        const QString ownFingerprint = co_await std::move(fingerprinting);
        if (legacyText(asMap(bundle.value(u"recipient_key_fingerprints")).value(scope)) != ownFingerprint) {
            co_return std::nullopt;
        }
    }
    const JsonObject wrap = own ? asMap(bundle.value(u"sender_wrap"))
        : group                 ? asMap(asMap(bundle.value(u"recipient_wraps")).value(scope))
                                : asMap(bundle.value(u"recipient_wrap"));
    if (wrap.isEmpty()) {
        co_return std::nullopt;
    }
    const chunked_file::Layout layout = chunked_file::declaredLayout(bundle);
    QByteArray prefix;
    try {
        prefix = b64decode(noncePrefix);
    } catch (const VeskError&) {
        co_return std::nullopt;
    }
    if (layout.plaintextSize < 1 || layout.chunkSize < 1 || layout.chunkSize > chunked_file::kMaxChunkSize
        || layout.chunkCount != chunked_file::chunkCountOf(layout.plaintextSize, layout.chunkSize) || prefix.size() != 8) {
        co_return std::nullopt;
    }
    std::optional<SecureBytes> key;
    try {
        QCoro::Task<SecureBytes> unwrapping = unwrapContentKey(scope, wrap, kAttachmentLabel);
        key.emplace(co_await std::move(unwrapping));
    } catch (const VeskError&) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> decrypting
        = decryptChunkedInto(std::move(bundle), std::move(*key), prefix, std::move(encryptedFile),
                             cleanExtension(extensionHint), generation, kDefaultLifetimeSeconds);
    co_return co_await std::move(decrypting);
}

QCoro::Task<std::optional<JsonObject>> ChatCryptoService::decryptCallSignal(QString callId, JsonObject payload,
                                                                            JsonObject expectedSenderKey,
                                                                            QString signalType, QString ownScope)
{
    const QString call = callId.trimmed();
    const QString type = signalType.trimmed().toLower();
    const QString ciphertext = legacyText(payload.value(u"ciphertext")).trimmed();
    const QString iv = legacyText(payload.value(u"iv")).trimmed();
    const QString scheme = legacyText(payload.value(u"scheme")).trimmed();
    const JsonObject bundle = bundleOf(payload, u"call_e2ee");
    if (!isTrue(payload.value(u"encrypted")) || scheme != kCallScheme || ciphertext.isEmpty() || iv.isEmpty()
        || bundle.isEmpty() || legacyText(bundle.value(u"context")) != kCallLabel
        || legacyText(bundle.value(u"call_id")) != call || legacyText(bundle.value(u"signal_type")).toLower() != type) {
        co_return std::nullopt;
    }
    const QString senderFingerprint = legacyText(bundle.value(u"sender_key_fingerprint")).trimmed();
    const QString recipientFingerprint = legacyText(bundle.value(u"recipient_key_fingerprint")).trimmed();
    if (expectedSenderKey.isEmpty() || senderFingerprint != keyFingerprint(expectedSenderKey)
        || !verifySignedPayload(expectedSenderKey, bundle, ciphertext, iv)) {
        co_return std::nullopt;
    }
    try {
        QCoro::Task<QString> fingerprinting = ensurePublicFingerprint(ownScope.trimmed());
        const QString ownFingerprint = co_await std::move(fingerprinting);
        const JsonObject wrap = asMap(bundle.value(u"recipient_wrap"));
        if (recipientFingerprint != ownFingerprint || wrap.isEmpty()) {
            co_return std::nullopt;
        }
        QCoro::Task<SecureBytes> unwrapping = unwrapContentKey(ownScope.trimmed(), wrap, kCallLabel);
        const SecureBytes key = co_await std::move(unwrapping);
        const std::optional<SecureBytes> plain
            = openMessage(key, ciphertext, iv, callSignalAad(call, type, senderFingerprint, recipientFingerprint));
        if (!plain) {
            co_return std::nullopt;
        }
        const std::optional<QString> text = strictUtf8(plain->view());
        if (!text) {
            co_return std::nullopt;
        }
        const std::optional<JsonValue> parsed = tryParseJson(text->toUtf8());
        if (!parsed) {
            co_return std::nullopt;
        }
        co_return asMap(*parsed);
    } catch (const VeskError&) {
        co_return std::nullopt;
    }
}

} // namespace vesk
