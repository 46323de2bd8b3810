// Receiving a direct message: the cached text when this device has it,
// else this device's envelope of the bundle, opened on the stored session
// or on one the initial message starts. The sending device's signature
// over the bundle is checked first, and nothing is stored unless the
// message decrypted.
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
#include "core/crypto/primitives/ed25519.h"

#include <QStringDecoder>

namespace vesk {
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
    QByteArray signature;
    try {
        signature = e2ee::b64decode(bundle.value(u"sender_signature"));
        if (!Ed25519PublicKey::fromRaw(signingKey).verify(canonicalJsonUtf8(JsonValue(signedPart)), signature)) {
            refuseSender();
        }
    } catch (const FormatError&) {
        refuseSender();
    }
}

bool isVersion4(const JsonValue& version)
{
    return (version.isInt() && version.toInt() == 4) || (version.isDouble() && version.toDouble() == 4.0);
}

QString strictUtf8(const SecureBytes& bytes)
{
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes.view());
    if (decode.hasError()) {
        throw FormatError(QStringLiteral("Missing extension byte"));
    }
    return text;
}

} // namespace

QCoro::Task<std::optional<QString>> ChatE2EEV4Service::decryptDirectMessage(ChatE2EEV4ReceivedDirectMessage message)
{
    const Boundary boundary{message.userId, message.sessionId.trimmed(), message.isCurrent};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    const JsonObject& bundle = message.bundle;
    if (!isVersion4(bundle.value(u"version"))
        || fieldText(bundle.value(u"scheme")) != u"x25519-double-ratchet-aes-gcm-v4") {
        throw ChatE2EEV4Exception(QStringLiteral("unsupported_e2ee_message"));
    }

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
    const QString senderDeviceId = fieldText(bundle.value(u"sender_device_id"));
    if (message.ownMessage && senderDeviceId == material.deviceId()) {
        co_return std::nullopt;
    }
    const JsonObject envelopes = e2ee::map(
        bundle.value(message.ownMessage ? QStringView(u"sender_sync_envelopes") : QStringView(u"recipient_envelopes")));
    const JsonObject entry = e2ee::map(envelopes.value(material.deviceId()));
    if (entry.isEmpty()) {
        throw ChatE2EEV4Exception(QStringLiteral("message_not_routed_to_this_device"));
    }
    const ChatRatchetEnvelope envelope = ChatRatchetEnvelope::fromJson(e2ee::map(entry.value(u"ratchet")));

    std::optional<ChatDoubleRatchetState> session = co_await readRatchetIn(boundary, batch, envelope.sessionId);
    std::optional<ChatX3dhAcceptance> accepted;
    if (session) {
        // A held session ignores any initial message beside the envelope.
        if (session->remoteDeviceId() != senderDeviceId) {
            refuseSender();
        }
        const std::optional<QString> signingRecord =
            co_await batch.read(remoteSigningKeyKey(boundary, senderDeviceId));
        boundary.check();
        if (!signingRecord || signingRecord->isEmpty()) {
            refuseSender();
        }
        QByteArray signingKey;
        try {
            signingKey = e2ee::b64decode(JsonValue(*signingRecord));
        } catch (const FormatError&) {
            refuseSender();
        }
        requireSenderSignature(bundle, signingKey);
    } else {
        const JsonObject initialJson = e2ee::map(entry.value(u"initial"));
        if (initialJson.isEmpty()) {
            throw ChatE2EEV4Exception(QStringLiteral("ratchet_session_not_found"));
        }
        const ChatX3dhInitialMessage initial = ChatX3dhInitialMessage::fromJson(initialJson);
        // Pure: verifies the sender's bundle under its account key and
        // derives the session, storing nothing.
        accepted.emplace(ChatX3dh(m_random, m_clock).accept(initial, material, boundary.userId));
        if (initial.senderUserId != message.senderUserId || accepted->sender.deviceId() != senderDeviceId) {
            accepted->material.destroy();
            refuseSender();
        }
        try {
            requireSenderSignature(bundle, accepted->sender.signingKey());
        } catch (...) {
            accepted->material.destroy();
            throw;
        }
        const QString senderAccountKey = initial.senderAccountIdentityPublicKey;
        try {
            co_await verifyKeyTransparency(ChatRemoteDeviceBundle::accountFingerprint(senderAccountKey),
                                           senderAccountKey, boundary, message.senderUserId);
            co_await pinAccountIdentity(senderAccountKey, message.senderUserId, boundary.userId);
            boundary.check();
        } catch (...) {
            accepted->material.destroy();
            throw;
        }
        session = accepted->state;
    }

    const ChatDoubleRatchet ratchet(m_random, m_clock);
    const QByteArray associatedData = messageAad(message.clientMessageId, message.messageType,
                                                 message.recipientUserId, message.senderUserId, message.threadId);
    QString text;
    try {
        const ChatRatchetDecryptResult opened = ratchet.decrypt(associatedData, envelope, *session);
        text = strictUtf8(opened.plaintext);
        co_await stageRatchet(boundary, batch, opened.state);
        if (accepted) {
            // The consumed one-time pre-key goes only with a session that works.
            batch.write(remoteSigningKeyKey(boundary, senderDeviceId), b64(accepted->sender.signingKey()));
            stageDevice(boundary, batch, accepted->material);
        }
    } catch (...) {
        if (accepted) {
            accepted->material.destroy();
        }
        throw;
    }
    if (accepted) {
        accepted->material.destroy();
    }
    if (!cached) {
        stageLocalPlaintext(boundary, batch, message.clientMessageId, text, message.threadId,
                            message.senderUserId);
    }
    boundary.check();
    co_await batch.commit();
    boundary.check();
    co_return text;
}

} // namespace vesk
