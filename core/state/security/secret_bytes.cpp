#include "core/state/security/secret_bytes.h"

#include <QString>

#include <openssl/crypto.h>

#include <utility>

namespace vesk {

SecretBytes::SecretBytes(std::size_t size)
    : m_data(std::make_unique<unsigned char[]>(size)), m_size(size), m_capacity(size)
{
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        wipe();
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes()
{
    wipe();
}

void SecretBytes::wipe() noexcept
{
    if (m_data && m_capacity > 0) {
        OPENSSL_cleanse(m_data.get(), m_capacity);
    }
}

SecretBytes SecretBytes::utf8Of(QStringView text)
{
    // Each UTF-16 unit takes at most three bytes; the length is then cut to
    // what was written. Lone surrogates become U+FFFD.
    SecretBytes bytes(std::size_t(text.size()) * 3);
    std::size_t n = 0;
    unsigned char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(char16_t(code), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(code)) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out[n++] = static_cast<unsigned char>(code);
        } else if (code < 0x800) {
            out[n++] = static_cast<unsigned char>(0xC0 | (code >> 6));
            out[n++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out[n++] = static_cast<unsigned char>(0xE0 | (code >> 12));
            out[n++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            out[n++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        } else {
            // Two units became four bytes: still within the three per unit.
            out[n++] = static_cast<unsigned char>(0xF0 | (code >> 18));
            out[n++] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
            out[n++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            out[n++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        }
    }
    bytes.m_size = n;
    return bytes;
}

QString SecretBytes::toBase64() const
{
    if (m_size == 0) {
        return QString();
    }
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(m_data.get()), qsizetype(m_size)).toBase64());
}

} // namespace vesk
