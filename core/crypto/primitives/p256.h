#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace vesk {

class RandomSource;

// A validated public point of NIST P-256 (secp256r1), from its 32-byte
// big-endian affine coordinates. Copies share the key.
class P256PublicKey {
public:
    static constexpr qsizetype kCoordinateSize = 32;
    static constexpr qsizetype kRawSignatureSize = 64;

    // Throws FormatError "invalid public key coordinate" (not 32 bytes),
    // "public key coordinate out of range" (x or y not below the field
    // prime) or "public key point is not on P-256".
    [[nodiscard]] static P256PublicKey fromCoordinates(QByteArrayView x, QByteArrayView y);

    [[nodiscard]] QByteArray x() const { return m_x; }
    [[nodiscard]] QByteArray y() const { return m_y; }

    // ECDSA with SHA-256 over `message`. A DER signature must be strict DER;
    // a raw one is r then s, 32 bytes each. r or s outside [1, n-1] fails.
    [[nodiscard]] bool verifyDer(QByteArrayView message, QByteArrayView signature) const;
    [[nodiscard]] bool verifyRaw(QByteArrayView message, QByteArrayView signature) const;

private:
    friend class P256KeyPair;
    P256PublicKey(std::shared_ptr<EVP_PKEY> key, QByteArray x, QByteArray y)
        : m_key(std::move(key)), m_x(std::move(x)), m_y(std::move(y))
    {
    }

    std::shared_ptr<EVP_PKEY> m_key;
    QByteArray m_x;
    QByteArray m_y;
};

// A P-256 key pair: the private scalar d (32 bytes big-endian, 1 <= d < n)
// and the public point d*G derived from it. Move-only; `copy` makes an
// independent pair. After `destroy` (or a move) every use throws StateError.
class P256KeyPair {
public:
    static constexpr qsizetype kScalarSize = 32;

    // A scalar drawn from the source until it falls in [1, n-1].
    [[nodiscard]] static P256KeyPair generate(RandomSource& random);
    // Throws FormatError "invalid P-256 private key" unless 32 bytes in range.
    [[nodiscard]] static P256KeyPair fromPrivateScalar(QByteArrayView scalar);

    P256KeyPair(P256KeyPair&&) noexcept = default;
    P256KeyPair& operator=(P256KeyPair&&) noexcept = default;

    [[nodiscard]] P256KeyPair copy() const;
    [[nodiscard]] const SecureBytes& privateScalar() const;
    [[nodiscard]] const P256PublicKey& publicKey() const;

    // ECDH: the 32-byte x coordinate of d*Q, leading zeros kept.
    [[nodiscard]] SecureBytes agree(const P256PublicKey& peer) const;

    void destroy() noexcept;
    [[nodiscard]] bool isDestroyed() const noexcept { return m_scalar.isEmpty(); }

private:
    P256KeyPair(SecureBytes scalar, P256PublicKey publicKey) noexcept
        : m_scalar(std::move(scalar)), m_public(std::move(publicKey))
    {
    }

    SecureBytes m_scalar;
    P256PublicKey m_public;
};

} // namespace vesk
