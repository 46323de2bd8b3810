#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vesk {

class RandomSource;

// An X25519 key pair (RFC 7748): a 32-byte private key and the public key
// derived from it, so the two halves always belong together. Move-only;
// `copy` makes an independent pair. After `destroy` (or a move) every use
// throws StateError.
class X25519KeyPair {
public:
    static constexpr qsizetype kKeySize = 32;

    // 32 bytes of the source as the private key.
    [[nodiscard]] static X25519KeyPair generate(RandomSource& random);
    // Throws FormatError "invalid X25519 private key" unless 32 bytes.
    [[nodiscard]] static X25519KeyPair fromPrivateKey(QByteArrayView privateKey);

    X25519KeyPair(X25519KeyPair&&) noexcept = default;
    X25519KeyPair& operator=(X25519KeyPair&&) noexcept = default;

    [[nodiscard]] X25519KeyPair copy() const;
    [[nodiscard]] const SecureBytes& privateKey() const;
    [[nodiscard]] QByteArray publicKey() const;

    // The 32-byte shared secret with a peer's public key. A key that is not
    // 32 bytes, or one of small order that would give the all-zero secret,
    // throws FormatError "invalid X25519 public key": never a zero key.
    [[nodiscard]] SecureBytes agree(QByteArrayView peerPublicKey) const;

    // Wipes the private key; the pair is unusable from then on.
    void destroy() noexcept;
    [[nodiscard]] bool isDestroyed() const noexcept { return m_private.isEmpty(); }

private:
    X25519KeyPair(SecureBytes privateKey, QByteArray publicKey) noexcept
        : m_private(std::move(privateKey)), m_public(std::move(publicKey))
    {
    }

    SecureBytes m_private;
    QByteArray m_public;
};

} // namespace vesk
