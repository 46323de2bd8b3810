#include "core/crypto/primitives/x25519.h"

#include "core/crypto/primitives/key_pair_state.h"
#include "core/crypto/primitives/openssl_handles.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

namespace vesk {

using namespace crypto_detail;

namespace {

[[noreturn]] void invalidPublicKey()
{
    throw FormatError(QStringLiteral("invalid X25519 public key"));
}

} // namespace

X25519KeyPair X25519KeyPair::generate(RandomSource& random)
{
    const SecureBytes privateKey = SecureBytes::random(random, kKeySize);
    return fromPrivateKey(privateKey.view());
}

X25519KeyPair X25519KeyPair::fromPrivateKey(QByteArrayView privateKey)
{
    if (privateKey.size() != kKeySize) {
        throw FormatError(QStringLiteral("invalid X25519 private key"));
    }
    const ErrorQueueMark mark;
    const PkeyPtr key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytesOf(privateKey), size_t(privateKey.size())));
    QByteArray publicKey(kKeySize, Qt::Uninitialized);
    size_t length = size_t(publicKey.size());
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1
        || length != size_t(kKeySize)) {
        throw StateError(QStringLiteral("X25519 key derivation failed"));
    }
    return X25519KeyPair(SecureBytes(privateKey), std::move(publicKey));
}

X25519KeyPair X25519KeyPair::copy() const
{
    return X25519KeyPair(privateKey().copy(), m_public);
}

const SecureBytes& X25519KeyPair::privateKey() const
{
    return whileLive(m_private, m_private);
}

QByteArray X25519KeyPair::publicKey() const
{
    return whileLive(m_private, m_public);
}

SecureBytes X25519KeyPair::agree(QByteArrayView peerPublicKey) const
{
    const SecureBytes& own = privateKey();
    if (peerPublicKey.size() != kKeySize) {
        invalidPublicKey();
    }
    const ErrorQueueMark mark;
    const PkeyPtr ownKey(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, own.data(), size_t(own.size())));
    const PkeyPtr peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(peerPublicKey), size_t(peerPublicKey.size())));
    if (!ownKey || !peer) {
        invalidPublicKey();
    }
    const PkeyContextPtr context(EVP_PKEY_CTX_new(ownKey.get(), nullptr));
    SecureBytes secret(kKeySize);
    size_t length = size_t(secret.size());
    // OpenSSL refuses a peer key of small order here: its shared secret
    // would be all zeros.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1
        || EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != size_t(kKeySize)) {
        invalidPublicKey();
    }
    return secret;
}

void X25519KeyPair::destroy() noexcept
{
    m_private.wipe();
    m_public.clear();
}

} // namespace vesk
