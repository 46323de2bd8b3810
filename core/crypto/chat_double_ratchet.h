#pragma once

#include "core/crypto/chat_double_ratchet_state.h"
#include "core/crypto/chat_ratchet_envelope.h"
#include "core/json/json_value.h"
#include "core/util/secure_bytes.h"

#include <QByteArrayView>
#include <QString>

namespace vesk {

class Clock;
class RandomSource;
class X25519KeyPair;

struct ChatRatchetEncryptResult {
    ChatDoubleRatchetState state;
    ChatRatchetEnvelope envelope;
};

struct ChatRatchetDecryptResult {
    ChatDoubleRatchetState state;
    SecureBytes plaintext;
};

// The pairwise message cipher of the v4 direct messages and of the group
// sender-key distributions ("x25519-double-ratchet-aes-gcm-v4"): an X25519
// ratchet feeding an HKDF root chain, HMAC chains giving one AES-256-GCM key
// per message, and a bounded store of keys for late messages.
//
// Stateless: each operation takes a state and returns a new one, and stores
// nothing. A failure throws and returns nothing, so the caller's state stays
// as it was. Message keys, used and evicted skipped keys and replaced chain
// keys are wiped as they go. An authentication failure reaches the caller
// as AeadAuthenticationError.
class ChatDoubleRatchet {
public:
    static constexpr qint64 kMaxSkip = 1000;
    static constexpr qsizetype kMaxSkippedKeys = 2000;
    static constexpr qsizetype kMaxIdLength = 160;

    ChatDoubleRatchet(RandomSource& random, const Clock& clock) noexcept : m_random(random), m_clock(clock) {}

    // The canonical JSON text of the map (canonical_json.h); the same bytes
    // as ChatCryptoProtocol::canonicalJson for every input.
    [[nodiscard]] static QString canonicalJson(const JsonObject& map);

    // A session that can send at once, towards the peer's signed pre-key.
    [[nodiscard]] ChatDoubleRatchetState initializeInitiator(const QString& localDeviceId,
                                                             const QString& remoteDeviceId,
                                                             QByteArrayView remoteRatchetPublicKey,
                                                             const QString& sessionId,
                                                             const SecureBytes& sharedSecret) const;
    // A session that must receive first, on the own signed pre-key pair.
    [[nodiscard]] ChatDoubleRatchetState initializeResponder(const QString& localDeviceId,
                                                             const X25519KeyPair& localRatchetKeyPair,
                                                             const QString& remoteDeviceId, const QString& sessionId,
                                                             const SecureBytes& sharedSecret) const;

    [[nodiscard]] ChatRatchetEncryptResult encrypt(QByteArrayView associatedData, QByteArrayView plaintext,
                                                   const ChatDoubleRatchetState& state) const;
    [[nodiscard]] ChatRatchetDecryptResult decrypt(QByteArrayView associatedData, const ChatRatchetEnvelope& envelope,
                                                   const ChatDoubleRatchetState& state) const;

    // What AES-GCM authenticates for a message: the caller's data behind its
    // 32-bit big-endian length, then the canonical JSON of the session's
    // context and the header.
    [[nodiscard]] static QByteArray messageAad(const QString& sessionId, const ChatRatchetHeader& header,
                                               QByteArrayView associatedData);

    // FormatError with the first fault of the state, as checked before use.
    static void validateState(const ChatDoubleRatchetState& state);

private:
    RandomSource& m_random;
    const Clock& m_clock;
};

} // namespace vesk
