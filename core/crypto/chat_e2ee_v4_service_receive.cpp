// Receiving a direct message: the cached text when this device has it for
// this conversation and sender, else this device's envelope opened on the
// stored session or on one its initial message starts (the sender's
// account key checked by key transparency). Nothing is stored unless the
// message decrypted.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_direct_message_opening.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_store_batch.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"

namespace vesk {
QCoro::Task<std::optional<QString>> ChatE2EEV4Service::decryptDirectMessage(ChatE2EEV4ReceivedDirectMessage message)
{
    const Boundary boundary{message.userId, message.sessionId.trimmed(), message.isCurrent};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    const JsonObject& bundle = message.bundle;
    chat_direct_message::requireSupported(bundle);

    ChatE2EEV4StoreBatch batch(*m_secureStore);
    const std::optional<CachedText> cached = co_await readLocalPlaintextIn(
        boundary, batch, message.clientMessageId, message.threadId, message.senderUserId);
    if (cached && cached->sameOrigin) {
        co_await batch.commit();
        boundary.check();
        co_return cached->text;
    }
    // A text cached under this id for another conversation or sender stays
    // as it is; this message is read on its own.

    ChatDeviceKeyMaterial material = co_await requireDevice(boundary);
    const crypto_detail::DestroyedOnExit<ChatDeviceKeyMaterial> destroyed{material};
    if (message.ownMessage && fieldText(bundle.value(u"sender_device_id")) == material.deviceId()) {
        // Sent from this very device: no envelope was made for it.
        co_return std::nullopt;
    }
    const ChatDirectMessageRoute route = chat_direct_message::route(bundle, material.deviceId(), message.ownMessage);
    const std::optional<ChatDoubleRatchetState> session =
        co_await readRatchetIn(boundary, batch, route.envelope.sessionId);
    std::optional<QString> signingRecord;
    if (session) {
        signingRecord = co_await batch.read(remoteSigningKeyKey(boundary, route.senderDeviceId));
        boundary.check();
    }
    const ChatDirectMessageRow row{
        .clientMessageId = message.clientMessageId,
        .messageType = message.messageType,
        .recipientUserId = message.recipientUserId,
        .senderUserId = message.senderUserId,
        .threadId = message.threadId,
        .ownMessage = message.ownMessage,
        .ownUserId = boundary.userId,
    };
    ChatDirectMessageOpened opened =
        chat_direct_message::open(route, bundle, session, signingRecord, material, row, m_random, m_clock);
    const ChatX3dhAcceptanceWipe acceptedDestroyed{opened.accepted};
    if (opened.accepted) {
        // The sender's account key is checked before anything of the new
        // session is kept; for an own device's message that is the own key.
        const QString senderAccountKey = opened.senderAccountIdentityPublicKey;
        co_await verifyKeyTransparency(ChatRemoteDeviceBundle::accountFingerprint(senderAccountKey), senderAccountKey,
                                       boundary, message.senderUserId);
        co_await pinAccountIdentity(senderAccountKey, message.senderUserId, boundary.userId);
        boundary.check();
    }

    co_await stageRatchet(boundary, batch, opened.state);
    if (opened.accepted) {
        // The consumed one-time pre-key goes only with a session that works.
        batch.write(remoteSigningKeyKey(boundary, route.senderDeviceId), b64(opened.accepted->sender.signingKey()));
        stageDevice(boundary, batch, opened.accepted->material);
    }
    if (!cached) {
        stageLocalPlaintext(boundary, batch, message.clientMessageId, opened.plaintext, message.threadId,
                            message.senderUserId);
    }
    boundary.check();
    co_await batch.commit();
    boundary.check();
    co_return opened.plaintext;
}

} // namespace vesk
