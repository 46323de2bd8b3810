#include "core/crypto/primitives/ed25519.h"

#include "core/crypto/primitives/key_pair_state.h"
#include "core/crypto/primitives/openssl_handles.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

namespace vesk {

using namespace crypto_detail;

namespace {

PkeyPtr privateKeyOf(const SecureBytes& seed)
{
    PkeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), size_t(seed.size())));
    if (!key) {
        throw StateError(QStringLiteral("Ed25519 key setup failed"));
    }
    return key;
}

} // namespace

Ed25519PublicKey Ed25519PublicKey::fromRaw(QByteArrayView raw)
{
    if (raw.size() != kKeySize) {
        throw FormatError(QStringLiteral("Invalid Ed25519 public key"));
    }
    const ErrorQueueMark mark;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(raw), size_t(raw.size()));
    if (key == nullptr) {
        throw FormatError(QStringLiteral("Invalid Ed25519 public key"));
    }
    return Ed25519PublicKey(std::shared_ptr<EVP_PKEY>(key, OpenSslFree<&EVP_PKEY_free>{}), raw.toByteArray());
}

bool Ed25519PublicKey::verify(QByteArrayView message, QByteArrayView signature) const
{
    if (signature.size() != kSignatureSize || !m_key) {
        return false;
    }
    const ErrorQueueMark mark;
    const DigestContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), bytesOf(signature), size_t(signature.size()), bytesOf(message),
                            size_t(message.size()))
        == 1;
}

Ed25519KeyPair Ed25519KeyPair::generate(RandomSource& random)
{
    const SecureBytes seed = SecureBytes::random(random, kSeedSize);
    return fromSeed(seed.view());
}

Ed25519KeyPair Ed25519KeyPair::fromSeed(QByteArrayView seed)
{
    if (seed.size() != kSeedSize) {
        throw FormatError(QStringLiteral("invalid Ed25519 private key"));
    }
    const ErrorQueueMark mark;
    SecureBytes ownSeed(seed);
    const PkeyPtr key = privateKeyOf(ownSeed);
    QByteArray publicKey(Ed25519PublicKey::kKeySize, Qt::Uninitialized);
    size_t length = size_t(publicKey.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1
        || length != size_t(Ed25519PublicKey::kKeySize)) {
        throw StateError(QStringLiteral("Ed25519 key derivation failed"));
    }
    return Ed25519KeyPair(std::move(ownSeed), std::move(publicKey));
}

Ed25519KeyPair Ed25519KeyPair::copy() const
{
    return Ed25519KeyPair(seed().copy(), m_public);
}

const SecureBytes& Ed25519KeyPair::seed() const
{
    return whileLive(m_seed, m_seed);
}

QByteArray Ed25519KeyPair::publicKey() const
{
    return whileLive(m_seed, m_public);
}

Ed25519PublicKey Ed25519KeyPair::verifier() const
{
    return Ed25519PublicKey::fromRaw(publicKey());
}

QByteArray Ed25519KeyPair::sign(QByteArrayView message) const
{
    const SecureBytes& ownSeed = seed();
    const ErrorQueueMark mark;
    const PkeyPtr key = privateKeyOf(ownSeed);
    const DigestContextPtr context(EVP_MD_CTX_new());
    QByteArray signature(Ed25519PublicKey::kSignatureSize, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          bytesOf(message), size_t(message.size()))
            != 1
        || length != size_t(Ed25519PublicKey::kSignatureSize)) {
        throw StateError(QStringLiteral("Ed25519 signing failed"));
    }
    return signature;
}

void Ed25519KeyPair::destroy() noexcept
{
    m_seed.wipe();
    m_public.clear();
}

} // namespace vesk
