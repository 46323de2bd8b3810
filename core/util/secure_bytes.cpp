#include "core/util/secure_bytes.h"

#include "core/util/random_source.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>
#include <utility>

namespace vesk {

SecureBytes::SecureBytes(qsizetype size)
    : m_data(size > 0 ? std::make_unique<unsigned char[]>(size_t(size)) : nullptr), m_size(size > 0 ? size : 0)
{
}

SecureBytes::SecureBytes(QByteArrayView bytes) : SecureBytes(bytes.size())
{
    if (m_size > 0) {
        std::memcpy(m_data.get(), bytes.data(), size_t(m_size));
    }
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0))
{
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept
{
    if (this != &other) {
        wipe();
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

SecureBytes::~SecureBytes()
{
    wipe();
}

SecureBytes SecureBytes::random(qsizetype size)
{
    SecureBytes bytes(size);
    if (size > 0 && RAND_bytes(bytes.data(), int(size)) != 1) {
        return {};
    }
    return bytes;
}

SecureBytes SecureBytes::random(RandomSource& source, qsizetype size)
{
    SecureBytes bytes(size);
    source.fillBytes(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
}

void SecureBytes::truncate(qsizetype size) noexcept
{
    if (size >= 0 && size < m_size) {
        OPENSSL_cleanse(m_data.get() + size, size_t(m_size - size));
        m_size = size;
    }
}

void SecureBytes::wipe() noexcept
{
    if (m_data && m_size > 0) {
        OPENSSL_cleanse(m_data.get(), size_t(m_size));
    }
    m_data.reset();
    m_size = 0;
}

void wipeBytes(QByteArray& bytes) noexcept
{
    if (bytes.isDetached() && !bytes.isEmpty()) {
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b) noexcept
{
    return a.size() == b.size() && (a.isEmpty() || CRYPTO_memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

} // namespace vesk
