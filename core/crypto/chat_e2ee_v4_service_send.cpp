// Sending a direct message: one bundle with a pairwise-ratchet copy of the
// text for every device of the recipient and of the own account, signed by
// this device, kept as the pending body until the service accepts it.
#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_double_ratchet.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_store_batch.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_ratchet_envelope.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/chat_x3dh.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/secure_store.h"

namespace vesk {
namespace {

const QString kDirectScheme = QStringLiteral("x25519-double-ratchet-aes-gcm-v4");

JsonObject storedBody(const QString& text)
{
    const JsonValue value = parseJson(text.toUtf8());
    if (!value.isObject()) {
        throw FormatError(QStringLiteral("stored pending message is not a JSON object"));
    }
    return value.toObject();
}

} // namespace

QCoro::Task<ChatE2EEV4Service::ClaimedDevices> ChatE2EEV4Service::claimDevices(Boundary boundary,
                                                                               QString claimContext, qint64 userId)
{
    const QString path = QStringLiteral("/messages/e2ee/v4/users/%1/devices/").arg(userId);
    const JsonObject claim{{QStringLiteral("claim_context"), claimContext}};
    const JsonObject answer = co_await m_transport->postJson(path, claim, boundary);
    boundary.check();
    const QString accountKey = fieldText(answer.value(u"account_identity_public_key"));
    const QString fingerprint = fieldText(answer.value(u"account_identity_fingerprint"));
    if (ChatRemoteDeviceBundle::accountFingerprint(accountKey) != fingerprint) {
        throw ChatE2EEV4Exception(QStringLiteral("account_identity_fingerprint_mismatch"));
    }
    co_await verifyKeyTransparency(fingerprint, accountKey, boundary, userId);
    ClaimedDevices claimed;
    claimed.accountKey = accountKey;
    const JsonValue& devices = answer.value(u"devices");
    if (devices.isArray()) {
        for (const JsonValue& device : devices.toArray()) {
            if (device.isObject() && !device.toObject().isEmpty()) {
                claimed.devices.append(device.toObject());
            }
        }
    }
    co_return claimed;
}

QCoro::Task<JsonObject> ChatE2EEV4Service::encryptForDevices(QByteArray associatedData, Boundary boundary,
                                                             ChatE2EEV4StoreBatch& batch, QList<JsonObject> devices,
                                                             const ChatDeviceKeyMaterial& material,
                                                             QString plaintext, QString accountKey,
                                                             qint64 devicesUserId)
{
    const ChatX3dh x3dh(m_random, m_clock);
    const ChatDoubleRatchet ratchet(m_random, m_clock);
    const QByteArray plainBytes = plaintext.toUtf8();
    JsonObject envelopes;
    for (const JsonObject& device : devices) {
        const JsonValue& id = device.value(u"id");
        const QString deviceId = fieldText(id.isNull() ? device.value(u"device_id") : id);
        std::optional<ChatDoubleRatchetState> session = co_await findRatchetForRemoteIn(boundary, batch, deviceId);
        JsonValue initial;
        if (!session) {
            ChatX3dhInitiation opened = x3dh.initiate(material, boundary.userId, accountKey, device, devicesUserId);
            initial = JsonValue(opened.initial.toJson());
            batch.write(remoteSigningKeyKey(boundary, deviceId), fieldText(device.value(u"signing_public_key")).trimmed());
            batch.write(ratchetInitialKey(boundary.userId, opened.state.sessionId()), writeJsonString(initial));
            session = std::move(opened.state);
        } else if (!session->hasReceivingChain()) {
            // The peer has not answered on this session, so it may never have
            // seen its first message: send that along again.
            const std::optional<QString> kept =
                co_await batch.read(ratchetInitialKey(boundary.userId, session->sessionId()));
            boundary.check();
            const std::optional<JsonValue> parsed = kept ? tryParseJson(kept->toUtf8()) : std::nullopt;
            if (parsed && parsed->isObject() && !parsed->toObject().isEmpty()) {
                initial = *parsed;
            }
        }
        ChatRatchetEncryptResult sent = ratchet.encrypt(associatedData, plainBytes, *session);
        co_await stageRatchet(boundary, batch, sent.state);
        envelopes.insert(deviceId, JsonObject{
                                       {QStringLiteral("initial"), initial},
                                       {QStringLiteral("ratchet"), sent.envelope.toJson()},
                                   });
    }
    co_return envelopes;
}

QCoro::Task<JsonObject> ChatE2EEV4Service::encryptedDirectBody(ChatE2EEV4DirectBodyRequest request)
{
    const Boundary boundary{request.userId, request.sessionId.trimmed(), request.isCurrent};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);

    const QString pendingKey = pendingBundleKey(boundary.userId, request.clientMessageId);
    const std::optional<QString> pending = co_await m_secureStore->read(pendingKey);
    boundary.check();
    if (pending && !pending->isEmpty()) {
        co_return storedBody(*pending);
    }

    ChatDeviceKeyMaterial material = co_await requireDevice(boundary);
    const crypto_detail::DestroyedOnExit<ChatDeviceKeyMaterial> destroyed{material};
    const ClaimedDevices recipient =
        co_await claimDevices(boundary, QStringLiteral("thread:") + request.threadId, request.recipientUserId);
    const ClaimedDevices own =
        co_await claimDevices(boundary, QStringLiteral("sync:") + request.threadId, boundary.userId);
    if (recipient.devices.isEmpty()) {
        throw ChatE2EEV4Exception(QStringLiteral("recipient_e2ee_v4_not_ready"));
    }
    co_await pinAccountIdentity(recipient.accountKey, request.recipientUserId, boundary.userId);
    boundary.check();
    if (own.accountKey != b64(material.accountIdentity().publicKey())) {
        throw ChatE2EEV4Exception(QStringLiteral("own_account_identity_mismatch"));
    }

    const QByteArray associatedData = messageAad(request.clientMessageId, request.messageType,
                                                 request.recipientUserId, boundary.userId, request.threadId);
    ChatE2EEV4StoreBatch batch(*m_secureStore);
    const JsonObject recipientEnvelopes =
        co_await encryptForDevices(associatedData, boundary, batch, recipient.devices, material, request.plaintext,
                                   recipient.accountKey, request.recipientUserId);
    const JsonObject syncEnvelopes = co_await encryptForDevices(associatedData, boundary, batch, own.devices,
                                                                material, request.plaintext, own.accountKey,
                                                                boundary.userId);

    JsonObject bundle{
        {QStringLiteral("version"), 4},
        {QStringLiteral("scheme"), kDirectScheme},
        {QStringLiteral("context"), QStringLiteral("vesk-chat-message-v4")},
        {QStringLiteral("conversation_id"), request.threadId},
        {QStringLiteral("client_message_id"), request.clientMessageId},
        {QStringLiteral("message_type"), request.messageType},
        {QStringLiteral("sender_user_id"), boundary.userId},
        {QStringLiteral("recipient_user_id"), request.recipientUserId},
        {QStringLiteral("sender_device_id"), material.deviceId()},
        {QStringLiteral("sender_account_identity_fingerprint"),
         ChatRemoteDeviceBundle::accountFingerprint(own.accountKey)},
        {QStringLiteral("recipient_account_identity_fingerprint"),
         ChatRemoteDeviceBundle::accountFingerprint(recipient.accountKey)},
        {QStringLiteral("recipient_envelopes"), recipientEnvelopes},
        {QStringLiteral("sender_sync_envelopes"), syncEnvelopes},
    };
    if (!request.attachment.isEmpty()) {
        bundle.insert(QStringLiteral("attachment"), request.attachment);
    }
    if (!request.attachments.isEmpty()) {
        bundle.insert(QStringLiteral("attachments"), request.attachments);
    }
    bundle.insert(QStringLiteral("sender_signature"),
                  b64(material.signing().sign(canonicalJsonUtf8(JsonValue(bundle)))));
    const JsonObject body{
        {QStringLiteral("scheme"), kDirectScheme},
        {QStringLiteral("client_message_id"), request.clientMessageId},
        {QStringLiteral("e2ee_bundle"), bundle},
    };

    batch.write(pendingKey, writeJsonString(JsonValue(body)));
    stageLocalPlaintext(boundary, batch, request.clientMessageId, request.plaintext, request.threadId,
                        boundary.userId);
    boundary.check();
    co_await batch.commit();
    boundary.check();
    co_return body;
}

QCoro::Task<void> ChatE2EEV4Service::markMessageAccepted(QString clientMessageId, QString sessionId, qint64 userId)
{
    static_cast<void>(sessionId);
    co_await m_secureStore->remove(pendingBundleKey(userId, clientMessageId));
}

QCoro::Task<void> ChatE2EEV4Service::discardPendingMessage(QString clientMessageId, QString sessionId, qint64 userId,
                                                           std::function<bool()> isCurrent)
{
    if (!isCurrent) {
        isCurrent = [] { return true; };
    }
    const Boundary boundary{userId, sessionId.trimmed(), std::move(isCurrent)};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    const QString pendingKey = pendingBundleKey(userId, clientMessageId);
    const std::optional<QString> pending = co_await m_secureStore->read(pendingKey);
    boundary.check();
    if (pending && !pending->isEmpty()) {
        const std::optional<JsonValue> parsed = tryParseJson(pending->toUtf8());
        const JsonObject body = parsed && parsed->isObject() ? parsed->toObject() : JsonObject();
        const JsonObject bundle = e2ee::map(body.value(u"e2ee_bundle"));
        for (const char16_t* side : {u"recipient_envelopes", u"sender_sync_envelopes"}) {
            const JsonObject envelopes = e2ee::map(bundle.value(QStringView(side)));
            for (const JsonObject::Entry& entry : envelopes) {
                const JsonObject fields = e2ee::map(entry.value);
                if (e2ee::map(fields.value(u"initial")).isEmpty()) {
                    continue;
                }
                const ChatRatchetEnvelope envelope = ChatRatchetEnvelope::fromJson(e2ee::map(fields.value(u"ratchet")));
                co_await m_secureStore->write(ratchetRejectedKey(userId, envelope.sessionId), QStringLiteral("1"));
                boundary.check();
            }
        }
    }
    co_await m_secureStore->remove(pendingKey);
    boundary.check();
}

} // namespace vesk
