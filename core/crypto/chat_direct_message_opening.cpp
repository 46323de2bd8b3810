#include "core/crypto/chat_direct_message_opening.h"

#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_double_ratchet.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/ed25519.h"

#include <QStringDecoder>

namespace vesk::chat_direct_message {
namespace {

[[noreturn]] void refuseSender()
{
    throw ChatE2EEV4Exception(QStringLiteral("invalid_e2ee_sender_signature"));
}

// The sending device's Ed25519 signature over the canonical bundle without
// it; the attachment bindings ride outside the ciphertext and are covered
// only by this.
void requireSenderSignature(const JsonObject& bundle, const QByteArray& signingKey)
{
    JsonObject signedPart = bundle;
    signedPart.remove(u"sender_signature");
    try {
        const QByteArray signature = e2ee::b64decode(bundle.value(u"sender_signature"));
        if (Ed25519PublicKey::fromRaw(signingKey).verify(canonicalJsonUtf8(JsonValue(signedPart)), signature)) {
            return;
        }
    } catch (const FormatError&) {
    }
    refuseSender();
}

QByteArray storedSigningKey(const std::optional<QString>& record)
{
    if (!record || record->isEmpty()) {
        refuseSender();
    }
    try {
        return e2ee::b64decode(JsonValue(*record));
    } catch (const FormatError&) {
        refuseSender();
    }
}

bool isVersion4(const JsonValue& version)
{
    return (version.isInt() && version.toInt() == 4) || (version.isDouble() && version.toDouble() == 4.0);
}

} // namespace

QString strictUtf8(const SecureBytes& bytes)
{
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes.view());
    if (decode.hasError()) {
        throw FormatError(QStringLiteral("Missing extension byte"));
    }
    return text;
}

void requireSupported(const JsonObject& bundle)
{
    if (!isVersion4(bundle.value(u"version"))
        || fieldText(bundle.value(u"scheme")) != u"x25519-double-ratchet-aes-gcm-v4") {
        throw ChatE2EEV4Exception(QStringLiteral("unsupported_e2ee_message"));
    }
}

ChatDirectMessageRoute route(const JsonObject& bundle, const QString& ownDeviceId, bool ownMessage)
{
    const JsonObject envelopes = e2ee::map(
        bundle.value(ownMessage ? QStringView(u"sender_sync_envelopes") : QStringView(u"recipient_envelopes")));
    JsonObject entry = e2ee::map(envelopes.value(ownDeviceId));
    if (entry.isEmpty()) {
        throw ChatE2EEV4Exception(QStringLiteral("message_not_routed_to_this_device"));
    }
    ChatRatchetEnvelope envelope = ChatRatchetEnvelope::fromJson(e2ee::map(entry.value(u"ratchet")));
    return ChatDirectMessageRoute{fieldText(bundle.value(u"sender_device_id")), std::move(entry),
                                  std::move(envelope)};
}

ChatDirectMessageOpened open(const ChatDirectMessageRoute& route, const JsonObject& bundle,
                             const std::optional<ChatDoubleRatchetState>& session,
                             const std::optional<QString>& signingRecord, const ChatDeviceKeyMaterial& own,
                             const ChatDirectMessageRow& row, RandomSource& random, const Clock& clock)
{
    std::optional<ChatX3dhAcceptance> accepted;
    QString senderAccountKey;
    if (session) {
        // A held session ignores any initial message beside the envelope.
        if (session->remoteDeviceId() != route.senderDeviceId) {
            refuseSender();
        }
        requireSenderSignature(bundle, storedSigningKey(signingRecord));
    } else {
        const JsonObject initialJson = e2ee::map(route.entry.value(u"initial"));
        if (initialJson.isEmpty()) {
            throw ChatE2EEV4Exception(QStringLiteral("ratchet_session_not_found"));
        }
        const ChatX3dhInitialMessage initial = ChatX3dhInitialMessage::fromJson(initialJson);
        senderAccountKey = initial.senderAccountIdentityPublicKey;
        accepted.emplace(ChatX3dh(random, clock).accept(initial, own, row.ownUserId));
        try {
            if (initial.senderUserId != row.senderUserId || accepted->sender.deviceId() != route.senderDeviceId) {
                refuseSender();
            }
            requireSenderSignature(bundle, accepted->sender.signingKey());
        } catch (...) {
            accepted->material.destroy();
            throw;
        }
    }
    try {
        const ChatDoubleRatchet ratchet(random, clock);
        const QByteArray associatedData = ChatE2EEV4Service::messageAad(
            row.clientMessageId, row.messageType, row.recipientUserId, row.senderUserId, row.threadId);
        ChatRatchetDecryptResult opened =
            ratchet.decrypt(associatedData, route.envelope, session ? *session : accepted->state);
        QString text = strictUtf8(opened.plaintext);
        return ChatDirectMessageOpened{std::move(text), std::move(opened.state), std::move(accepted),
                                       std::move(senderAccountKey)};
    } catch (...) {
        if (accepted) {
            accepted->material.destroy();
        }
        throw;
    }
}

} // namespace vesk::chat_direct_message

namespace vesk {

// Here, beside its receiving use, so the synchronous step links without
// the service's asynchronous sources.
QByteArray ChatE2EEV4Service::messageAad(const QString& clientMessageId, const QString& messageType,
                                         qint64 recipientUserId, qint64 senderUserId, const QString& conversationId)
{
    return canonicalJsonUtf8(JsonValue(JsonObject{
        {QStringLiteral("context"), QStringLiteral("vesk-chat-associated-data-v4")},
        {QStringLiteral("conversation_id"), conversationId},
        {QStringLiteral("client_message_id"), clientMessageId},
        {QStringLiteral("sender_user_id"), senderUserId},
        {QStringLiteral("recipient_user_id"), recipientUserId},
        {QStringLiteral("message_type"), messageType},
    }));
}

} // namespace vesk
