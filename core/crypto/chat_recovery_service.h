#pragma once

#include "core/crypto/chat_recovery_envelope.h"
#include "core/crypto/chat_recovery_secret.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/util/secure_bytes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

namespace vesk {

class RandomSource;

struct ChatRecoveryCreateResult {
    // Owned by the caller, who destroys it once the code was shown.
    ChatRecoverySecret secret;
    ChatRecoveryEnvelope envelope;
};

// The recovery code and the recovery envelope that let a new device restore
// the account identity. Holds no state besides its random source; secrets
// stay in wiped buffers and every comparison of secret bytes is constant
// time. Key derivation runs on a worker thread (Argon2id takes 64 MiB and
// about half a second), never on the event loop.
class ChatRecoveryService {
public:
    // `random` must outlive the service.
    explicit ChatRecoveryService(RandomSource& random) : m_random(random) {}

    // 32 bytes of the random source.
    [[nodiscard]] ChatRecoverySecret generateSecret() const;
    // 65 characters: eleven groups of five joined by "-". FormatError
    // "invalid secret" unless 32 bytes.
    [[nodiscard]] static QString formatSecret(QByteArrayView secret);
    // Case, white space, "-" and O/I/L for 0/1/1 do not matter. FormatError
    // "invalid recovery code length", "invalid recovery code", "invalid
    // recovery code padding" or "invalid recovery code checksum".
    [[nodiscard]] static ChatRecoverySecret parseSecret(QStringView typed);

    // A new secret and the identity sealed under it for `userId`.
    [[nodiscard]] QCoro::Task<ChatRecoveryCreateResult> createEnvelope(const Ed25519KeyPair& identity, qint64 userId);
    // The identity sealed in the envelope, checked against the account's
    // published key. A wrong code and a damaged envelope both end in
    // "invalid recovery code or envelope".
    [[nodiscard]] QCoro::Task<Ed25519KeyPair> openEnvelope(QString publicKeyText, ChatRecoveryEnvelope envelope,
                                                           const ChatRecoverySecret& secret, qint64 userId) const;

    // The steps of createEnvelope on the calling thread.
    [[nodiscard]] static ChatRecoveryCreateResult createEnvelopeNow(const Ed25519KeyPair& identity, qint64 userId,
                                                                    RandomSource& random);
    // The steps of openEnvelope on the calling thread (the worker's and the
    // fuzz target's way in).
    [[nodiscard]] static Ed25519KeyPair openEnvelopeNow(const QString& publicKeyText,
                                                        const ChatRecoveryEnvelope& envelope,
                                                        const ChatRecoverySecret& secret, qint64 userId);
    // The 32-byte key of the secret under a descriptor: FormatError "invalid
    // recovery KDF input" or "unsupported recovery KDF". Blocking.
    [[nodiscard]] static SecureBytes derive(QByteArrayView secret, QByteArrayView salt, const JsonObject& descriptor);

private:
    RandomSource& m_random;
};

} // namespace vesk
