#include "core/crypto/chat_crypto_protocol.h"

#include "core/crypto/canonical_json.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

QString ChatCryptoProtocol::canonicalJson(const JsonObject& map)
{
    return QString::fromUtf8(canonicalJsonUtf8(map));
}

QStringList ChatCryptoProtocol::stringList(const JsonValue& value)
{
    QStringList texts;
    for (const JsonValue& item : value.toArray()) {
        QString text = models::textForm(item).trimmed();
        if (!text.isEmpty()) {
            texts.append(std::move(text));
        }
    }
    return texts;
}

JsonObject ChatCryptoProtocol::contextOnly(const JsonObject& bundle)
{
    QStringList recipients = stringList(bundle.value(u"recipient_ids"));
    std::sort(recipients.begin(), recipients.end());
    std::vector<JsonValue> recipientValues;
    recipientValues.reserve(size_t(recipients.size()));
    for (QString& recipient : recipients) {
        recipientValues.emplace_back(std::move(recipient));
    }
    return JsonObject{
        {QStringLiteral("context"), bundle.value(u"context")},
        {QStringLiteral("conversation_id"), bundle.value(u"conversation_id")},
        {QStringLiteral("client_message_id"), bundle.value(u"client_message_id")},
        {QStringLiteral("sender_id"), bundle.value(u"sender_id")},
        {QStringLiteral("recipient_ids"), JsonArray(std::move(recipientValues))},
        {QStringLiteral("message_type"), bundle.value(u"message_type")},
        {QStringLiteral("sender_key_fingerprint"), bundle.value(u"sender_key_fingerprint")},
        {QStringLiteral("recipient_key_fingerprints"), bundle.value(u"recipient_key_fingerprints")},
    };
}

QByteArray ChatCryptoProtocol::aad(const JsonObject& bundle)
{
    return canonicalJsonUtf8(contextOnly(bundle));
}

QByteArray ChatCryptoProtocol::chunkAad(const JsonObject& binding, qint64 chunkIndex)
{
    JsonObject fields = contextOnly(binding);
    for (const QStringView key : {u"file_format", u"plaintext_size", u"chunk_size", u"chunk_count"}) {
        fields.insert(key.toString(), binding.value(key));
    }
    fields.insert(QStringLiteral("chunk_index"), chunkIndex);
    return canonicalJsonUtf8(fields);
}

QByteArray ChatCryptoProtocol::signaturePayload(const JsonObject& bundle, const QString& ciphertext,
                                                const QString& iv)
{
    JsonObject signedBundle = bundle;
    signedBundle.remove(u"sender_signature");
    return canonicalJsonUtf8(JsonObject{
        {QStringLiteral("ciphertext"), ciphertext},
        {QStringLiteral("iv"), iv},
        {QStringLiteral("bundle"), std::move(signedBundle)},
    });
}

bool ChatCryptoProtocol::matchesExpected(const JsonObject& bundle, const ExpectedRouting& expected)
{
    const JsonValue& context = bundle.value(u"context");
    if (!context.isString() || context.toString() != expected.context) {
        return false;
    }
    if (fieldText(bundle.value(u"conversation_id")) != expected.conversationId.trimmed()
        || fieldText(bundle.value(u"client_message_id")) != expected.clientMessageId.trimmed()
        || fieldText(bundle.value(u"sender_id")) != expected.senderId.trimmed()) {
        return false;
    }
    if (!stringList(bundle.value(u"recipient_ids")).contains(expected.recipientId.trimmed())) {
        return false;
    }
    return fieldText(bundle.value(u"message_type")).toLower() == expected.messageType.trimmed().toLower();
}

} // namespace vesk
