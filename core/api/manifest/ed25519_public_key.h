#pragma once

#include <QByteArray>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace vesk {

// An Ed25519 public key (RFC 8032) held by OpenSSL.
class Ed25519PublicKey {
public:
    // Throws FormatError unless the bytes are a 32-byte public key.
    [[nodiscard]] static Ed25519PublicKey fromRaw(const QByteArray& raw);

    // True only for a 64-byte signature that verifies over `message` exactly.
    [[nodiscard]] bool verify(const QByteArray& message, const QByteArray& signature) const;

private:
    struct Deleter {
        void operator()(EVP_PKEY* key) const noexcept;
    };
    explicit Ed25519PublicKey(std::shared_ptr<EVP_PKEY> key) : m_key(std::move(key)) {}

    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace vesk
