#include "core/crypto/chat_x3dh.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/crypto/secret_scratch.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"

#include <algorithm>

namespace vesk {

namespace {

using crypto_detail::throwFormatError;

constexpr qsizetype kAgreementSize = 32;

// The agreements in the order both roles concatenate them.
class Agreements {
public:
    void add(const SecureBytes& agreement) { m_parts.push_back(agreement.copy()); }

    [[nodiscard]] SecureBytes joined() const
    {
        qsizetype size = 0;
        for (const SecureBytes& part : m_parts) {
            size += part.size();
        }
        SecureBytes joined(size);
        unsigned char* out = joined.data();
        for (const SecureBytes& part : m_parts) {
            out = std::copy(part.data(), part.data() + part.size(), out);
        }
        return joined;
    }

private:
    std::vector<SecureBytes> m_parts;
};

const ChatPreKey* findPreKey(const ChatPreKeys& preKeys, qint64 id)
{
    const auto found = std::find_if(preKeys.begin(), preKeys.end(), [id](const ChatPreKey& key) { return key.id == id; });
    return found == preKeys.end() ? nullptr : &*found;
}

ChatPreKeys copiedWithout(const ChatPreKeys& preKeys, std::optional<qint64> removed)
{
    ChatPreKeys copy;
    copy.reserve(preKeys.size());
    for (const ChatPreKey& preKey : preKeys) {
        if (preKey.id != removed) {
            copy.push_back(ChatPreKey{preKey.id, preKey.pair.copy()});
        }
    }
    return copy;
}

// The key set as it stands once one-time pre-key `used` is spent: taken
// from the current batch, or from the retired ones when the batch lacks it.
ChatDeviceKeyMaterial withoutOneTimePreKey(const ChatDeviceKeyMaterial& own, qint64 used)
{
    const bool current = findPreKey(own.oneTimePreKeys(), used) != nullptr;
    QByteArray signature = own.signedPreKeySignature();
    const crypto_detail::WipedOnExit wiped{signature};
    return ChatDeviceKeyMaterial(ChatDeviceKeyMaterial::Fields{
        .deviceId = own.deviceId(),
        .registrationId = own.registrationId(),
        .accountIdentity = own.accountIdentity().copy(),
        .identity = own.identity().copy(),
        .signing = own.signing().copy(),
        .signedPreKeyId = own.signedPreKeyId(),
        .signedPreKey = own.signedPreKey().copy(),
        .signedPreKeyCreatedAt = own.signedPreKeyCreatedAt(),
        .signedPreKeyExpiresAt = own.signedPreKeyExpiresAt(),
        .signedPreKeySignature = SecureBytes(signature),
        .oneTimePreKeys = copiedWithout(own.oneTimePreKeys(), current ? std::optional(used) : std::nullopt),
        .previousSignedPreKeys = copiedWithout(own.previousSignedPreKeys(), std::nullopt),
        .retiredOneTimePreKeys =
            copiedWithout(own.retiredOneTimePreKeys(), current ? std::nullopt : std::optional(used)),
    });
}

ChatDeviceKeyMaterial copiedMaterial(const ChatDeviceKeyMaterial& own)
{
    return withoutOneTimePreKey(own, 0);
}

} // namespace

SecureBytes ChatX3dh::deriveSharedSecret(QByteArrayView agreements, const QString& initiatorAccountKey,
                                         const QString& initiatorDeviceId, const QString& responderAccountKey,
                                         const QString& responderDeviceId, const QString& sessionId)
{
    if (agreements.size() != 3 * kAgreementSize && agreements.size() != 4 * kAgreementSize) {
        throwFormatError("invalid X3DH input");
    }
    const JsonObject info{
        {QStringLiteral("context"), QStringLiteral("Vesk X3DH v1")},
        {QStringLiteral("scheme"), x3dhSchemeName()},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("initiator_device_id"), initiatorDeviceId},
        {QStringLiteral("responder_device_id"), responderDeviceId},
        {QStringLiteral("initiator_account_identity_public_key"), initiatorAccountKey},
        {QStringLiteral("responder_account_identity_public_key"), responderAccountKey},
    };
    // The wire format's salt: 32 zero bytes, and no prefix before the
    // agreements.
    static constexpr char kZeroSalt[kAgreementSize] = {};
    SecureBytes secret =
        hkdfSha256(agreements, QByteArrayView(kZeroSalt, kAgreementSize), canonicalJsonUtf8(info), kAgreementSize);
    if (secret.size() != kAgreementSize) {
        throw StateError(QStringLiteral("invalid X3DH KDF output"));
    }
    return secret;
}

ChatX3dhInitiation ChatX3dh::initiate(const ChatDeviceKeyMaterial& own, qint64 ownUserId,
                                      const QString& peerAccountIdentityPublicKey, const JsonObject& peerDevice,
                                      qint64 peerUserId) const
{
    const ChatRemoteDeviceBundle peer =
        ChatRemoteDeviceBundle::verified(peerAccountIdentityPublicKey, peerDevice, peerUserId, m_clock, true);
    X25519KeyPair ephemeral = X25519KeyPair::generate(m_random);
    Agreements agreements;
    agreements.add(own.identity().agree(peer.signedPreKey()));
    agreements.add(ephemeral.agree(peer.identityKey()));
    agreements.add(ephemeral.agree(peer.signedPreKey()));
    if (peer.oneTimePreKey()) {
        agreements.add(ephemeral.agree(*peer.oneTimePreKey()));
    }
    const QString sessionId = randomUuidV4(m_random);
    const SecureBytes secret =
        deriveSharedSecret(agreements.joined().view(), b64(own.accountIdentity().publicKey()), own.deviceId(),
                           peerAccountIdentityPublicKey, peer.deviceId(), sessionId);
    ChatDoubleRatchetState state =
        m_ratchet.initializeInitiator(own.deviceId(), peer.deviceId(), peer.signedPreKey(), sessionId, secret);
    const ChatPublicDeviceBundle bundle = own.publicBundle(ownUserId);
    ChatX3dhInitialMessage initial{
        .sessionId = sessionId,
        .senderUserId = ownUserId,
        .senderAccountIdentityPublicKey = bundle.accountIdentityPublicKey(),
        .senderDevice = bundle.toJson(),
        .senderEphemeralPublicKey = ephemeral.publicKey(),
        .targetUserId = peerUserId,
        .targetDeviceId = peer.deviceId(),
        .targetSignedPreKeyId = peer.signedPreKeyId(),
        .targetOneTimePreKeyId = peer.oneTimePreKeyId(),
    };
    ephemeral.destroy();
    return ChatX3dhInitiation{std::move(state), std::move(initial)};
}

ChatX3dhAcceptance ChatX3dh::accept(const ChatX3dhInitialMessage& message, const ChatDeviceKeyMaterial& own,
                                    qint64 ownUserId) const
{
    const X25519KeyPair* signedPreKey = nullptr;
    if (message.targetSignedPreKeyId == own.signedPreKeyId()) {
        signedPreKey = &own.signedPreKey();
    } else if (const ChatPreKey* previous = findPreKey(own.previousSignedPreKeys(), message.targetSignedPreKeyId)) {
        signedPreKey = &previous->pair;
    }
    if (message.targetUserId != ownUserId || message.targetDeviceId != own.deviceId() || !signedPreKey) {
        throwFormatError("X3DH target mismatch");
    }
    // The sender's pre-key may have expired since it wrote: no matter here.
    ChatRemoteDeviceBundle sender = ChatRemoteDeviceBundle::verified(
        message.senderAccountIdentityPublicKey, message.senderDevice, message.senderUserId, m_clock, false);
    if (sender.deviceId() == own.deviceId()) {
        throwFormatError("X3DH loopback is not allowed");
    }
    Agreements agreements;
    agreements.add(signedPreKey->agree(sender.identityKey()));
    agreements.add(own.identity().agree(message.senderEphemeralPublicKey));
    agreements.add(signedPreKey->agree(message.senderEphemeralPublicKey));
    if (message.targetOneTimePreKeyId) {
        const qint64 id = *message.targetOneTimePreKeyId;
        const ChatPreKey* oneTime = findPreKey(own.oneTimePreKeys(), id);
        if (!oneTime) {
            oneTime = findPreKey(own.retiredOneTimePreKeys(), id);
        }
        if (!oneTime) {
            throwFormatError("X3DH one-time prekey unavailable");
        }
        agreements.add(oneTime->pair.agree(message.senderEphemeralPublicKey));
    }
    const SecureBytes secret =
        deriveSharedSecret(agreements.joined().view(), message.senderAccountIdentityPublicKey, sender.deviceId(),
                           b64(own.accountIdentity().publicKey()), own.deviceId(), message.sessionId);
    ChatDoubleRatchetState state =
        m_ratchet.initializeResponder(own.deviceId(), *signedPreKey, sender.deviceId(), message.sessionId, secret);
    ChatDeviceKeyMaterial material = message.targetOneTimePreKeyId
        ? withoutOneTimePreKey(own, *message.targetOneTimePreKeyId)
        : copiedMaterial(own);
    return ChatX3dhAcceptance{std::move(state), std::move(sender), std::move(material)};
}

} // namespace vesk
