#include "core/crypto/primitives/hmac_sha256.h"

#include "core/crypto/primitives/openssl_handles.h"
#include "core/util/errors.h"

#include <openssl/core_names.h>

namespace vesk {

using namespace crypto_detail;

namespace {

constexpr qsizetype kDigestSize = 32;
constexpr qsizetype kMaxHkdfLength = 255 * kDigestSize;

// OpenSSL wants a pointer even for an empty input.
const unsigned char* nonNull(QByteArrayView view) noexcept
{
    static const unsigned char empty = 0;
    return view.isEmpty() ? &empty : bytesOf(view);
}

OSSL_PARAM octets(const char* name, QByteArrayView view)
{
    return OSSL_PARAM_construct_octet_string(name, const_cast<unsigned char*>(nonNull(view)), size_t(view.size()));
}

} // namespace

SecureBytes hmacSha256(QByteArrayView key, QByteArrayView message)
{
    const ErrorQueueMark mark;
    const MacPtr mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    const MacContextPtr context(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    SecureBytes tag(kDigestSize);
    size_t length = 0;
    if (!context || EVP_MAC_init(context.get(), nonNull(key), size_t(key.size()), params) != 1
        || EVP_MAC_update(context.get(), nonNull(message), size_t(message.size())) != 1
        || EVP_MAC_final(context.get(), tag.data(), &length, size_t(tag.size())) != 1
        || length != size_t(kDigestSize)) {
        throw StateError(QStringLiteral("HMAC-SHA256 failed"));
    }
    return tag;
}

SecureBytes hkdfSha256(QByteArrayView inputKeyMaterial, std::optional<QByteArrayView> salt, QByteArrayView info,
                       qsizetype length)
{
    if (length < 1 || length > kMaxHkdfLength) {
        throw ArgumentError(QStringLiteral("HKDF-SHA256 output must be 1 to 8160 bytes"));
    }
    static const char zeroSalt[kDigestSize] = {};
    const ErrorQueueMark mark;
    const KdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    const KdfContextPtr context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        octets(OSSL_KDF_PARAM_KEY, inputKeyMaterial),
        octets(OSSL_KDF_PARAM_SALT, salt ? *salt : QByteArrayView(zeroSalt, kDigestSize)),
        octets(OSSL_KDF_PARAM_INFO, info),
        OSSL_PARAM_construct_end(),
    };
    SecureBytes output(length);
    if (!context || EVP_KDF_derive(context.get(), output.data(), size_t(output.size()), params) != 1) {
        throw StateError(QStringLiteral("HKDF-SHA256 failed"));
    }
    return output;
}

} // namespace vesk
