#include "core/crypto/chat_group_message_opening.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_direct_message_opening.h"
#include "core/crypto/chat_double_ratchet.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_group_sender_key.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_parser.h"

#include <array>

namespace vesk::chat_group_message {
namespace {

constexpr std::array<const char16_t*, 11> kHeaderKeys{
    u"version",          u"scheme",    u"context",           u"group_id",    u"roster_hash", u"sender_user_id",
    u"sender_device_id", u"sender_key_id", u"iteration", u"client_message_id", u"message_type"};

[[noreturn]] void refuse(const char* code)
{
    throw ChatE2EEV4Exception(QString::fromLatin1(code));
}

// The bundle as signed: without the signature, with the texts that came
// beside it.
QByteArray signedBytes(const JsonObject& bundle, const QString& ciphertext, const QString& nonce)
{
    JsonObject signedPart = bundle;
    signedPart.remove(u"sender_signature");
    signedPart.insert(QStringLiteral("ciphertext"), ciphertext);
    signedPart.insert(QStringLiteral("iv"), nonce);
    return canonicalJsonUtf8(JsonValue(signedPart));
}

} // namespace

JsonObject header(const JsonObject& bundle)
{
    JsonObject result;
    for (const char16_t* key : kHeaderKeys) {
        result.insert(QString::fromUtf16(key), bundle.value(QStringView(key)));
    }
    ChatGroupSenderKey::validateHeader(result);
    return result;
}

void requireBinding(const JsonObject& header, const QString& groupId, qint64 senderUserId,
                    const QString& clientMessageId, const QString& messageType)
{
    if (header.value(u"group_id") != JsonValue(groupId) || header.value(u"sender_user_id") != JsonValue(senderUserId)
        || header.value(u"client_message_id") != JsonValue(clientMessageId)
        || header.value(u"message_type") != JsonValue(messageType.trimmed().toLower())) {
        refuse("group_e2ee_v5_binding_mismatch");
    }
}

ChatGroupBundleSignature signatureOf(const JsonObject& bundle)
{
    ChatGroupBundleSignature parts{e2ee::b64decode(bundle.value(u"sender_signing_public_key")),
                                   e2ee::b64decode(bundle.value(u"sender_signature"))};
    if (parts.signingKey.size() != Ed25519PublicKey::kKeySize
        || parts.signature.size() != Ed25519PublicKey::kSignatureSize) {
        refuse("invalid_group_sender_signature");
    }
    return parts;
}

ChatGroupMessageRoute route(const JsonObject& bundle, qint64 ownUserId, const QString& ownDeviceId)
{
    const JsonObject forAccount = e2ee::map(e2ee::map(bundle.value(u"distributions")).value(QString::number(ownUserId)));
    JsonObject entry = e2ee::map(forAccount.value(ownDeviceId));
    if (entry.isEmpty()) {
        refuse("group_message_not_routed_to_this_device");
    }
    ChatRatchetEnvelope envelope = ChatRatchetEnvelope::fromJson(e2ee::map(entry.value(u"ratchet")));
    return ChatGroupMessageRoute{fieldText(bundle.value(u"sender_device_id")), std::move(entry), std::move(envelope)};
}

QByteArray distributionAad(const JsonObject& header, qint64 targetUserId)
{
    return canonicalJsonUtf8(JsonValue(JsonObject{
        {QStringLiteral("context"), QStringLiteral("vesk-group-sender-key-delivery-v1")},
        {QStringLiteral("group_header"), header},
        {QStringLiteral("target_user_id"), targetUserId},
    }));
}

ChatGroupMessageOpened open(const ChatGroupMessageRoute& route, const JsonObject& bundle, const JsonObject& header,
                            const QString& ciphertext, const QString& nonce,
                            const std::optional<ChatDoubleRatchetState>& session,
                            const std::optional<QString>& signingRecord, const ChatDeviceKeyMaterial& own,
                            qint64 ownUserId, qint64 senderUserId, RandomSource& random, const Clock& clock)
{
    const ChatGroupBundleSignature named = signatureOf(bundle);
    const QString namedKey = b64(named.signingKey);
    std::optional<ChatX3dhAcceptance> accepted;
    QString senderAccountKey;
    if (session) {
        if (session->remoteDeviceId() != route.senderDeviceId) {
            refuse("group_distribution_sender_mismatch");
        }
        // Only a key the sender's account vouched for when the session was
        // accepted counts; a bundle naming any other key is refused.
        if (!signingRecord || signingRecord->trimmed() != namedKey) {
            refuse("group_sender_signing_key_mismatch");
        }
    } else {
        const JsonObject initialJson = e2ee::map(route.entry.value(u"initial"));
        if (initialJson.isEmpty()) {
            refuse("ratchet_session_not_found");
        }
        const ChatX3dhInitialMessage initial = ChatX3dhInitialMessage::fromJson(initialJson);
        const JsonValue& deviceIdValue = initial.senderDevice.value(u"device_id");
        const QString initialDevice =
            fieldText(deviceIdValue.isNull() ? initial.senderDevice.value(u"id") : deviceIdValue);
        if (initial.senderUserId != senderUserId || initialDevice != route.senderDeviceId) {
            refuse("group_distribution_sender_mismatch");
        }
        if (senderUserId == ownUserId) {
            if (initial.senderAccountIdentityPublicKey != b64(own.accountIdentity().publicKey())) {
                refuse("own_account_identity_mismatch");
            }
        } else {
            senderAccountKey = initial.senderAccountIdentityPublicKey;
        }
        accepted.emplace(ChatX3dh(random, clock).accept(initial, own, ownUserId));
        if (accepted->sender.deviceId() != route.senderDeviceId || b64(accepted->sender.signingKey()) != namedKey) {
            accepted->material.destroy();
            refuse("group_sender_signing_key_mismatch");
        }
    }
    try {
        if (!Ed25519PublicKey::fromRaw(named.signingKey)
                 .verify(signedBytes(bundle, ciphertext, nonce), named.signature)) {
            refuse("invalid_group_sender_signature");
        }
        const ChatDoubleRatchet ratchet(random, clock);
        ChatRatchetDecryptResult opened =
            ratchet.decrypt(distributionAad(header, ownUserId), route.envelope, session ? *session : accepted->state);
        const JsonValue distribution = parseJson(opened.plaintext.view());
        if (!distribution.isObject()) {
            throw FormatError(QStringLiteral("group distribution is not a JSON object"));
        }
        const SecureBytes chainKey = ChatGroupSenderKey::validateDistribution(distribution.toObject(), header);
        const SecureBytes plain = ChatGroupSenderKey::decrypt(ciphertext, chainKey, header, nonce);
        QString text = chat_direct_message::strictUtf8(plain);
        return ChatGroupMessageOpened{std::move(text), std::move(opened.state), std::move(accepted),
                                      std::move(senderAccountKey), namedKey};
    } catch (...) {
        if (accepted) {
            accepted->material.destroy();
        }
        throw;
    }
}

} // namespace vesk::chat_group_message
