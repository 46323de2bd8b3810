// Receiving a group message: the cached text when this device has it for
// this group and sender, else this device's distribution opened on the
// pairwise session with the sending device, the bundle's signature checked
// under the signing key the sender's account vouched for, and the message
// decrypted with the chain key delivered. Nothing is stored unless the
// message itself decrypted.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_store_batch.h"
#include "core/crypto/chat_group_message_opening.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"

namespace vesk {
QCoro::Task<std::optional<QString>> ChatE2EEV4Service::decryptGroupMessage(ChatE2EEV4ReceivedGroupMessage message)
{
    const Boundary boundary{message.userId, message.sessionId.trimmed(), message.isCurrent};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    const JsonObject& bundle = message.bundle;
    const JsonObject header = chat_group_message::header(bundle);
    chat_group_message::requireBinding(header, message.groupId, message.senderUserId, message.clientMessageId,
                                       message.messageType);

    ChatE2EEV4StoreBatch batch(*m_secureStore);
    const QString conversationId = groupConversationId(message.groupId);
    const std::optional<CachedText> cached = co_await readLocalPlaintextIn(
        boundary, batch, message.clientMessageId, conversationId, message.senderUserId);
    if (cached && cached->sameOrigin) {
        co_await batch.commit();
        boundary.check();
        co_return cached->text;
    }
    // The named key and signature must at least have their sizes; they are
    // trusted only once the session with the sender says whose they are.
    static_cast<void>(chat_group_message::signatureOf(bundle));

    ChatDeviceKeyMaterial material = co_await requireDevice(boundary);
    const crypto_detail::DestroyedOnExit<ChatDeviceKeyMaterial> destroyed{material};
    if (message.ownMessage && fieldText(bundle.value(u"sender_device_id")) == material.deviceId()) {
        // Sent from this very device: no distribution was made for it, and
        // its text was not cached for this group and sender.
        co_return std::nullopt;
    }
    const ChatGroupMessageRoute route = chat_group_message::route(bundle, boundary.userId, material.deviceId());
    const std::optional<ChatDoubleRatchetState> session =
        co_await readRatchetIn(boundary, batch, route.envelope.sessionId);
    std::optional<QString> signingRecord;
    if (session) {
        signingRecord = co_await batch.read(remoteSigningKeyKey(boundary, route.senderDeviceId));
        boundary.check();
    }
    ChatGroupMessageOpened opened = chat_group_message::open(
        route, bundle, header, message.ciphertext, message.nonce, session, signingRecord, material, boundary.userId,
        message.senderUserId, m_random, m_clock);
    const ChatX3dhAcceptanceWipe acceptedDestroyed{opened.accepted};
    if (opened.accepted && !opened.senderAccountIdentityPublicKey.isEmpty()) {
        // Another account's key is checked before anything of the new
        // session is kept.
        const QString senderAccountKey = opened.senderAccountIdentityPublicKey;
        co_await verifyKeyTransparency(ChatRemoteDeviceBundle::accountFingerprint(senderAccountKey), senderAccountKey,
                                       boundary, message.senderUserId);
        co_await pinAccountIdentity(senderAccountKey, message.senderUserId, boundary.userId);
        boundary.check();
    }

    co_await stageRatchet(boundary, batch, opened.state);
    if (opened.accepted) {
        batch.write(remoteSigningKeyKey(boundary, route.senderDeviceId), opened.signingKey);
        stageDevice(boundary, batch, opened.accepted->material);
    }
    if (!cached) {
        stageLocalPlaintext(boundary, batch, message.clientMessageId, opened.plaintext, conversationId,
                            message.senderUserId);
    }
    boundary.check();
    co_await batch.commit();
    boundary.check();
    co_return opened.plaintext;
}

} // namespace vesk
