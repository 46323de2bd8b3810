#include "core/crypto/primitives/p256.h"

#include "core/crypto/primitives/key_pair_state.h"
#include "core/crypto/primitives/openssl_handles.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <openssl/core_names.h>
#include <openssl/obj_mac.h>

#include <cstring>

namespace vesk {

using namespace crypto_detail;

namespace {

constexpr qsizetype kSize = P256PublicKey::kCoordinateSize;
constexpr char kGroupName[] = "prime256v1";

// The field prime p and the group order n, big-endian.
constexpr unsigned char kPrime[kSize] = {
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
constexpr unsigned char kOrder[kSize] = {
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};

// Big-endian numbers of equal length compare as their bytes do.
bool below(QByteArrayView value, const unsigned char (&bound)[kSize]) noexcept
{
    return std::memcmp(value.data(), bound, size_t(kSize)) < 0;
}

bool isZero(QByteArrayView value) noexcept
{
    unsigned char any = 0;
    for (const char byte : value) {
        any |= static_cast<unsigned char>(byte);
    }
    return any == 0;
}

[[noreturn]] void invalidPrivateKey()
{
    throw FormatError(QStringLiteral("invalid P-256 private key"));
}

QByteArray uncompressedPoint(QByteArrayView x, QByteArrayView y)
{
    QByteArray point;
    point.reserve(1 + 2 * kSize);
    point.append('\x04');
    point.append(x);
    point.append(y);
    return point;
}

// An EVP key of the curve from OSSL parameters (public only, or a pair).
PkeyPtr keyFromData(const OSSL_PARAM* params, int selection)
{
    const PkeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, selection, const_cast<OSSL_PARAM*>(params)) != 1) {
        return nullptr;
    }
    return PkeyPtr(key);
}

PkeyPtr publicKeyFromPoint(QByteArray& point)
{
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(kGroupName), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), size_t(point.size())),
        OSSL_PARAM_construct_end(),
    };
    PkeyPtr key = keyFromData(params, EVP_PKEY_PUBLIC_KEY);
    if (!key) {
        return nullptr;
    }
    // Point at infinity, off the curve, wrong order: all refused here.
    const PkeyContextPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) {
        return nullptr;
    }
    return key;
}

bool verifyDerWith(EVP_PKEY* key, QByteArrayView message, QByteArrayView signature)
{
    const DigestContextPtr context(EVP_MD_CTX_new());
    if (!context || key == nullptr || signature.isEmpty()
        || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) {
        return false;
    }
    static const unsigned char empty = 0;
    return EVP_DigestVerify(context.get(), bytesOf(signature), size_t(signature.size()),
                            message.isEmpty() ? &empty : bytesOf(message), size_t(message.size()))
        == 1;
}

// DER of a raw r‖s, for OpenSSL's verifier.
QByteArray derOfRaw(QByteArrayView raw)
{
    ECDSA_SIG* signature = ECDSA_SIG_new();
    if (signature == nullptr) {
        return {};
    }
    BIGNUM* r = BN_bin2bn(bytesOf(raw), int(kSize), nullptr);
    BIGNUM* s = BN_bin2bn(bytesOf(raw) + kSize, int(kSize), nullptr);
    if (r == nullptr || s == nullptr || ECDSA_SIG_set0(signature, r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ECDSA_SIG_free(signature);
        return {};
    }
    unsigned char* der = nullptr;
    const int length = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    if (length <= 0) {
        return {};
    }
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

// d*G as two 32-byte coordinates.
std::pair<QByteArray, QByteArray> publicPointOf(const SecureBytes& scalar)
{
    const EcGroupPtr group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    const BignumContextPtr numbers(BN_CTX_secure_new());
    const BignumPtr d(BN_secure_new());
    const BignumPtr x(BN_new());
    const BignumPtr y(BN_new());
    const EcPointPtr point(group ? EC_POINT_new(group.get()) : nullptr);
    QByteArray xBytes(kSize, Qt::Uninitialized);
    QByteArray yBytes(kSize, Qt::Uninitialized);
    if (!group || !numbers || !d || !x || !y || !point
        || BN_bin2bn(scalar.data(), int(scalar.size()), d.get()) == nullptr
        || EC_POINT_mul(group.get(), point.get(), d.get(), nullptr, nullptr, numbers.get()) != 1
        || EC_POINT_get_affine_coordinates(group.get(), point.get(), x.get(), y.get(), numbers.get()) != 1
        || BN_bn2binpad(x.get(), reinterpret_cast<unsigned char*>(xBytes.data()), int(kSize)) != int(kSize)
        || BN_bn2binpad(y.get(), reinterpret_cast<unsigned char*>(yBytes.data()), int(kSize)) != int(kSize)) {
        throw StateError(QStringLiteral("P-256 key derivation failed"));
    }
    return {xBytes, yBytes};
}

} // namespace

P256PublicKey P256PublicKey::fromCoordinates(QByteArrayView x, QByteArrayView y)
{
    if (x.size() != kSize || y.size() != kSize) {
        throw FormatError(QStringLiteral("invalid public key coordinate"));
    }
    if (!below(x, kPrime) || !below(y, kPrime)) {
        throw FormatError(QStringLiteral("public key coordinate out of range"));
    }
    const ErrorQueueMark mark;
    QByteArray point = uncompressedPoint(x, y);
    PkeyPtr key = publicKeyFromPoint(point);
    if (!key) {
        throw FormatError(QStringLiteral("public key point is not on P-256"));
    }
    return P256PublicKey(std::shared_ptr<EVP_PKEY>(key.release(), OpenSslFree<&EVP_PKEY_free>{}), x.toByteArray(),
                         y.toByteArray());
}

bool P256PublicKey::verifyDer(QByteArrayView message, QByteArrayView signature) const
{
    const ErrorQueueMark mark;
    return verifyDerWith(m_key.get(), message, signature);
}

bool P256PublicKey::verifyRaw(QByteArrayView message, QByteArrayView signature) const
{
    if (signature.size() != kRawSignatureSize) {
        return false;
    }
    const ErrorQueueMark mark;
    return verifyDerWith(m_key.get(), message, derOfRaw(signature));
}

P256KeyPair P256KeyPair::generate(RandomSource& random)
{
    for (;;) {
        SecureBytes scalar = SecureBytes::random(random, kScalarSize);
        if (below(scalar.view(), kOrder) && !isZero(scalar.view())) {
            return fromPrivateScalar(scalar.view());
        }
    }
}

P256KeyPair P256KeyPair::fromPrivateScalar(QByteArrayView scalar)
{
    if (scalar.size() != kScalarSize || !below(scalar, kOrder) || isZero(scalar)) {
        invalidPrivateKey();
    }
    const ErrorQueueMark mark;
    SecureBytes ownScalar(scalar);
    auto [x, y] = publicPointOf(ownScalar);
    return P256KeyPair(std::move(ownScalar), P256PublicKey::fromCoordinates(x, y));
}

P256KeyPair P256KeyPair::copy() const
{
    return P256KeyPair(privateScalar().copy(), m_public);
}

const SecureBytes& P256KeyPair::privateScalar() const
{
    return whileLive(m_scalar, m_scalar);
}

const P256PublicKey& P256KeyPair::publicKey() const
{
    return whileLive(m_scalar, m_public);
}

SecureBytes P256KeyPair::agree(const P256PublicKey& peer) const
{
    const SecureBytes& scalar = privateScalar();
    const ErrorQueueMark mark;
    const ParamBuilderPtr builder(OSSL_PARAM_BLD_new());
    const BignumPtr d(BN_secure_new());
    QByteArray point = uncompressedPoint(m_public.m_x, m_public.m_y);
    if (!builder || !d || BN_bin2bn(scalar.data(), int(scalar.size()), d.get()) == nullptr
        || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kGroupName, 0) != 1
        || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()) != 1
        || OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(),
                                            size_t(point.size()))
            != 1) {
        throw StateError(QStringLiteral("P-256 key setup failed"));
    }
    const ParamsPtr params(OSSL_PARAM_BLD_to_param(builder.get()));
    const PkeyPtr own = params ? keyFromData(params.get(), EVP_PKEY_KEYPAIR) : nullptr;
    const PkeyContextPtr context(own ? EVP_PKEY_CTX_new(own.get(), nullptr) : nullptr);
    SecureBytes secret(kSize);
    size_t length = size_t(secret.size());
    if (!context || EVP_PKEY_derive_init(context.get()) != 1
        || EVP_PKEY_derive_set_peer(context.get(), peer.m_key.get()) != 1
        || EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != size_t(kSize)) {
        throw StateError(QStringLiteral("P-256 key agreement failed"));
    }
    return secret;
}

void P256KeyPair::destroy() noexcept
{
    m_scalar.wipe();
}

} // namespace vesk
