#include "core/crypto/chat_double_ratchet.h"

#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_x3dh_values.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/hmac_sha256.h"
#include "core/crypto/primitives/x25519.h"
#include "core/crypto/secret_scratch.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QtEndian>

#include <limits>

namespace vesk {

namespace {

using crypto_detail::throwFormatError;
using Fields = ChatDoubleRatchetState::Fields;

constexpr qsizetype kKeySize = 32;

struct KeyStep {
    SecureBytes first;  // root step: the root key; chain step: the next chain key
    SecureBytes second; // root step: the chain key; chain step: the message key
};

void requireKey(const SecureBytes& key, const char* error)
{
    if (key.size() != kKeySize) {
        throwFormatError(error);
    }
}

void requireSecret(const SecureBytes& secret)
{
    requireKey(secret, "invalid shared secret");
}

// KDF_RK: HKDF over the DH output, salted with the root key.
KeyStep deriveRoot(const SecureBytes& rootKey, const SecureBytes& dhOutput)
{
    requireKey(rootKey, "invalid root key");
    SecureBytes output = hkdfSha256(dhOutput.view(), rootKey.view(), "Vesk Double Ratchet root v1", 64);
    if (output.size() != 64) {
        throw StateError(QStringLiteral("invalid root KDF output"));
    }
    return KeyStep{SecureBytes(output.view().first(kKeySize)), SecureBytes(output.view().sliced(kKeySize))};
}

// KDF_CK: HMAC of one byte each, 0x01 for the chain and 0x02 for the message.
KeyStep deriveChain(const SecureBytes& chainKey)
{
    requireKey(chainKey, "invalid chain key");
    static constexpr char kChain = 0x01;
    static constexpr char kMessage = 0x02;
    return KeyStep{hmacSha256(chainKey.view(), QByteArrayView(&kChain, 1)),
                   hmacSha256(chainKey.view(), QByteArrayView(&kMessage, 1))};
}

QString requiredId(const QString& value, const char* error)
{
    QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > ChatDoubleRatchet::kMaxIdLength) {
        throwFormatError(error);
    }
    return trimmed;
}

// A new session's checked identifiers and its times; no keys yet.
Fields newSession(const QString& sessionId, const QString& localDeviceId, const QString& remoteDeviceId, Instant now)
{
    Fields fields;
    fields.sessionId = requiredId(sessionId, "invalid session id");
    fields.localDeviceId = requiredId(localDeviceId, "invalid local device id");
    fields.remoteDeviceId = requiredId(remoteDeviceId, "invalid remote device id");
    fields.createdAt = now;
    fields.lastUsedAt = now;
    return fields;
}

void validatePublicKey(QByteArrayView key)
{
    if (!x3dh::isUsableX25519Public(key)) {
        throwFormatError("invalid X25519 public key");
    }
}

// The counter after `value`; none past the largest.
qint64 nextCounter(qint64 value)
{
    if (value == std::numeric_limits<qint64>::max()) {
        throwFormatError("invalid ratchet counter");
    }
    return value + 1;
}

// Stores the keys of the messages before `target` in the receiving chain.
void skipMessageKeys(Fields& state, qint64 target)
{
    if (target < state.receivingMessageNumber) {
        return;
    }
    if (target - state.receivingMessageNumber > ChatDoubleRatchet::kMaxSkip) {
        throwFormatError("too many skipped ratchet messages");
    }
    if (!state.receivingChainKey) {
        if (target == 0) {
            return;
        }
        throw StateError(QStringLiteral("ratchet receiving chain is not initialized"));
    }
    if (!state.remoteRatchetPublicKey) {
        throw StateError(QStringLiteral("ratchet remote key is not initialized"));
    }
    for (qint64 number = state.receivingMessageNumber; number < target; ++number) {
        KeyStep step = deriveChain(*state.receivingChainKey);
        state.skippedMessageKeys.insert(ChatDoubleRatchetState::skippedKeyId(*state.remoteRatchetPublicKey, number),
                                        std::move(step.second));
        state.skippedMessageKeys.evictOldestAbove(ChatDoubleRatchet::kMaxSkippedKeys);
        state.receivingChainKey = std::move(step.first);
    }
    state.receivingMessageNumber = target;
}

} // namespace

QString ChatDoubleRatchet::canonicalJson(const JsonObject& map)
{
    return QString::fromUtf8(canonicalJsonUtf8(map));
}

QByteArray ChatDoubleRatchet::messageAad(const QString& sessionId, const ChatRatchetHeader& header,
                                         QByteArrayView associatedData)
{
    const JsonObject context{
        {QStringLiteral("context"), QStringLiteral("vesk-double-ratchet-message-v1")},
        {QStringLiteral("protocol_version"), ChatRatchetEnvelope::kVersion},
        {QStringLiteral("scheme"), ratchetSchemeName()},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("header"), header.toJson()},
    };
    QByteArray aad(4, Qt::Uninitialized);
    qToBigEndian(quint32(associatedData.size()), aad.data());
    aad.append(associatedData);
    aad.append(canonicalJsonUtf8(context));
    return aad;
}

void ChatDoubleRatchet::validateState(const ChatDoubleRatchetState& state)
{
    const Fields& fields = state.fields();
    if (fields.rootKey.size() != kKeySize || fields.sendingMessageNumber < 0 || fields.receivingMessageNumber < 0
        || fields.previousSendingChainLength < 0 || fields.skippedMessageKeys.size() > kMaxSkippedKeys) {
        throwFormatError("invalid double ratchet state");
    }
    static_cast<void>(state.localRatchetKeyPair());
    if (fields.remoteRatchetPublicKey) {
        validatePublicKey(*fields.remoteRatchetPublicKey);
    }
    if (fields.sendingChainKey) {
        requireKey(*fields.sendingChainKey, "invalid sending chain key");
    }
    if (fields.receivingChainKey) {
        requireKey(*fields.receivingChainKey, "invalid receiving chain key");
    }
    for (const ChatRatchetSkippedKeys::Entry& entry : fields.skippedMessageKeys.entries()) {
        if (entry.first.isEmpty() || entry.second.size() != kKeySize) {
            throwFormatError("invalid skipped ratchet key");
        }
    }
}

ChatDoubleRatchetState ChatDoubleRatchet::initializeInitiator(const QString& localDeviceId,
                                                              const QString& remoteDeviceId,
                                                              QByteArrayView remoteRatchetPublicKey,
                                                              const QString& sessionId,
                                                              const SecureBytes& sharedSecret) const
{
    requireSecret(sharedSecret);
    validatePublicKey(remoteRatchetPublicKey);
    X25519KeyPair pair = X25519KeyPair::generate(m_random);
    KeyStep root = deriveRoot(sharedSecret, pair.agree(remoteRatchetPublicKey));
    Fields fields = newSession(sessionId, localDeviceId, remoteDeviceId, m_clock.now());
    fields.rootKey = std::move(root.first);
    fields.localRatchetPrivateKey = pair.privateKey().copy();
    fields.localRatchetPublicKey = pair.publicKey();
    fields.remoteRatchetPublicKey = remoteRatchetPublicKey.toByteArray();
    fields.sendingChainKey = std::move(root.second);
    return ChatDoubleRatchetState(std::move(fields));
}

ChatDoubleRatchetState ChatDoubleRatchet::initializeResponder(const QString& localDeviceId,
                                                              const X25519KeyPair& localRatchetKeyPair,
                                                              const QString& remoteDeviceId,
                                                              const QString& sessionId,
                                                              const SecureBytes& sharedSecret) const
{
    requireSecret(sharedSecret);
    if (localRatchetKeyPair.isDestroyed() || !x3dh::isUsableX25519Public(localRatchetKeyPair.publicKey())) {
        throwFormatError("invalid X25519 private key");
    }
    Fields fields = newSession(sessionId, localDeviceId, remoteDeviceId, m_clock.now());
    fields.rootKey = sharedSecret.copy();
    fields.localRatchetPrivateKey = localRatchetKeyPair.privateKey().copy();
    fields.localRatchetPublicKey = localRatchetKeyPair.publicKey();
    return ChatDoubleRatchetState(std::move(fields));
}

ChatRatchetEncryptResult ChatDoubleRatchet::encrypt(QByteArrayView associatedData, QByteArrayView plaintext,
                                                    const ChatDoubleRatchetState& state) const
{
    validateState(state);
    const Fields& current = state.fields();
    if (!current.sendingChainKey) {
        throw StateError(QStringLiteral("ratchet sending chain is not initialized"));
    }
    KeyStep step = deriveChain(*current.sendingChainKey);
    const qint64 nextNumber = nextCounter(current.sendingMessageNumber);
    ChatRatchetHeader header{
        .dh = current.localRatchetPublicKey,
        .pn = current.previousSendingChainLength,
        .n = current.sendingMessageNumber,
    };
    QByteArray nonce = m_random.bytes(ChatRatchetEnvelope::kNonceSize);
    Aes256Gcm::Sealed sealed =
        Aes256Gcm::seal(step.second, nonce, plaintext, messageAad(current.sessionId, header, associatedData));
    step.second.wipe();
    Fields next = current.copy();
    next.sendingChainKey = std::move(step.first);
    next.sendingMessageNumber = nextNumber;
    next.lastUsedAt = m_clock.now();
    ChatRatchetEnvelope envelope{
        .sessionId = current.sessionId,
        .header = std::move(header),
        .nonce = std::move(nonce),
        .ciphertext = std::move(sealed.ciphertext),
        .mac = std::move(sealed.tag),
    };
    return ChatRatchetEncryptResult{ChatDoubleRatchetState(std::move(next)), std::move(envelope)};
}

ChatRatchetDecryptResult ChatDoubleRatchet::decrypt(QByteArrayView associatedData,
                                                    const ChatRatchetEnvelope& envelope,
                                                    const ChatDoubleRatchetState& state) const
{
    validateState(state);
    if (envelope.sessionId != state.sessionId()) {
        throwFormatError("ratchet session mismatch");
    }
    envelope.validate();
    const ChatRatchetHeader& header = envelope.header;
    const QByteArray aad = messageAad(state.sessionId(), header, associatedData);

    const QString skippedId = ChatDoubleRatchetState::skippedKeyId(header.dh, header.n);
    if (const SecureBytes* skippedKey = state.skippedMessageKeys().find(skippedId)) {
        SecureBytes plaintext = Aes256Gcm::open(*skippedKey, envelope.nonce, envelope.ciphertext, envelope.mac, aad);
        Fields next = state.fields().copy();
        next.skippedMessageKeys.remove(skippedId);
        next.lastUsedAt = m_clock.now();
        return ChatRatchetDecryptResult{ChatDoubleRatchetState(std::move(next)), std::move(plaintext)};
    }

    // Everything below works on a copy: on any failure it is dropped (and
    // wiped) and the caller's state never changed.
    Fields next = state.fields().copy();
    if (!next.remoteRatchetPublicKey || !constantTimeEquals(header.dh, *next.remoteRatchetPublicKey)) {
        skipMessageKeys(next, header.pn);
        // The DH ratchet step towards the sender's new key.
        validatePublicKey(header.dh);
        const X25519KeyPair local = ChatDoubleRatchetState::ratchetKeyPair(next.localRatchetPrivateKey, next.localRatchetPublicKey);
        KeyStep receiving = deriveRoot(next.rootKey, local.agree(header.dh));
        X25519KeyPair pair = X25519KeyPair::generate(m_random);
        KeyStep sending = deriveRoot(receiving.first, pair.agree(header.dh));
        next.rootKey = std::move(sending.first);
        next.localRatchetPrivateKey = pair.privateKey().copy();
        next.localRatchetPublicKey = pair.publicKey();
        next.remoteRatchetPublicKey = header.dh;
        // Assigning over the old chain keys wipes them.
        next.sendingChainKey = std::move(sending.second);
        next.receivingChainKey = std::move(receiving.second);
        next.previousSendingChainLength = next.sendingMessageNumber;
        next.sendingMessageNumber = 0;
        next.receivingMessageNumber = 0;
    }
    skipMessageKeys(next, header.n);
    if (!next.receivingChainKey) {
        throw StateError(QStringLiteral("ratchet receiving chain is not initialized"));
    }
    KeyStep step = deriveChain(*next.receivingChainKey);
    SecureBytes plaintext = Aes256Gcm::open(step.second, envelope.nonce, envelope.ciphertext, envelope.mac, aad);
    step.second.wipe();
    next.receivingChainKey = std::move(step.first);
    next.receivingMessageNumber = nextCounter(next.receivingMessageNumber);
    next.lastUsedAt = m_clock.now();
    return ChatRatchetDecryptResult{ChatDoubleRatchetState(std::move(next)), std::move(plaintext)};
}

} // namespace vesk
