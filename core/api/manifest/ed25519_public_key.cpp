#include "core/api/manifest/ed25519_public_key.h"

#include "core/util/errors.h"

#include <openssl/evp.h>

namespace vesk {

namespace {

struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

} // namespace

void Ed25519PublicKey::Deleter::operator()(EVP_PKEY* key) const noexcept
{
    EVP_PKEY_free(key);
}

Ed25519PublicKey Ed25519PublicKey::fromRaw(const QByteArray& raw)
{
    if (raw.size() != 32) {
        throw FormatError(QStringLiteral("Invalid Ed25519 public key"));
    }
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(raw.constData()),
                                                static_cast<size_t>(raw.size()));
    if (key == nullptr) {
        throw FormatError(QStringLiteral("Invalid Ed25519 public key"));
    }
    return Ed25519PublicKey(std::shared_ptr<EVP_PKEY>(key, Deleter{}));
}

bool Ed25519PublicKey::verify(const QByteArray& message, const QByteArray& signature) const
{
    if (signature.size() != 64 || !m_key) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()))
        == 1;
}

} // namespace vesk
