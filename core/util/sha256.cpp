#include "core/util/sha256.h"

#include "core/util/errors.h"
#include "core/util/utf8.h"

#include <openssl/evp.h>

namespace vesk {

namespace {

[[noreturn]] void digestFailed()
{
    throw StateError(QStringLiteral("SHA-256 digest failed"));
}

void begin(EVP_MD_CTX* context)
{
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        digestFailed();
    }
}

} // namespace

void Sha256::Deleter::operator()(EVP_MD_CTX* context) const noexcept
{
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    begin(m_context.get());
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(QByteArrayView data)
{
    if (!m_context) {
        digestFailed();
    }
    if (!data.isEmpty() && EVP_DigestUpdate(m_context.get(), data.data(), size_t(data.size())) != 1) {
        digestFailed();
    }
}

QByteArray Sha256::finish()
{
    if (!m_context) {
        digestFailed();
    }
    QByteArray digest(kDigestSize, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1
        || length != kDigestSize) {
        digestFailed();
    }
    begin(m_context.get());
    return digest;
}

QByteArray sha256(QByteArrayView data)
{
    Sha256 hash;
    hash.update(data);
    return hash.finish();
}

QString sha256Hex(QStringView text)
{
    return QString::fromLatin1(sha256(toUtf8Replacing(text)).toHex());
}

} // namespace vesk
