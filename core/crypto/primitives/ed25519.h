#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace vesk {

class RandomSource;

// An Ed25519 public key (RFC 8032) held by OpenSSL. Copies share the key.
class Ed25519PublicKey {
public:
    static constexpr qsizetype kKeySize = 32;
    static constexpr qsizetype kSignatureSize = 64;

    // Throws FormatError "Invalid Ed25519 public key" unless the bytes are a
    // 32-byte public key.
    [[nodiscard]] static Ed25519PublicKey fromRaw(QByteArrayView raw);

    [[nodiscard]] QByteArray raw() const { return m_raw; }

    // True only for a 64-byte signature that verifies over `message` exactly
    // (a scalar S at or above the group order does not).
    [[nodiscard]] bool verify(QByteArrayView message, QByteArrayView signature) const;

private:
    Ed25519PublicKey(std::shared_ptr<EVP_PKEY> key, QByteArray raw) : m_key(std::move(key)), m_raw(std::move(raw)) {}

    std::shared_ptr<EVP_PKEY> m_key;
    QByteArray m_raw;
};

// An Ed25519 key pair: the 32-byte seed (the private key) and the public key
// derived from it. Move-only; `copy` makes an independent pair. After
// `destroy` (or a move) every use throws StateError.
class Ed25519KeyPair {
public:
    static constexpr qsizetype kSeedSize = 32;

    // 32 bytes of the source as the seed.
    [[nodiscard]] static Ed25519KeyPair generate(RandomSource& random);
    // Throws FormatError "invalid Ed25519 private key" unless 32 bytes.
    [[nodiscard]] static Ed25519KeyPair fromSeed(QByteArrayView seed);

    Ed25519KeyPair(Ed25519KeyPair&&) noexcept = default;
    Ed25519KeyPair& operator=(Ed25519KeyPair&&) noexcept = default;

    [[nodiscard]] Ed25519KeyPair copy() const;
    [[nodiscard]] const SecureBytes& seed() const;
    [[nodiscard]] QByteArray publicKey() const;
    [[nodiscard]] Ed25519PublicKey verifier() const;

    // The 64-byte signature over `message` (deterministic, RFC 8032).
    [[nodiscard]] QByteArray sign(QByteArrayView message) const;

    // Wipes the seed; the pair is unusable from then on.
    void destroy() noexcept;
    [[nodiscard]] bool isDestroyed() const noexcept { return m_seed.isEmpty(); }

private:
    Ed25519KeyPair(SecureBytes seed, QByteArray publicKey) noexcept
        : m_seed(std::move(seed)), m_public(std::move(publicKey))
    {
    }

    SecureBytes m_seed;
    QByteArray m_public;
};

} // namespace vesk
