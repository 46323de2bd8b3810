#include "core/media/percent_decoding.h"

#include <QByteArray>

namespace vesk {

namespace {

[[nodiscard]] int hexValue(char16_t c) noexcept
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Decodes well-formed UTF-8 only; QString::fromUtf8 would substitute U+FFFD.
[[nodiscard]] std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        char32_t cp = 0;
        int extra = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            cp = b0 & 0x1F;
            extra = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            cp = b0 & 0x0F;
            extra = 2;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            cp = b0 & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        if (i + extra >= n) {
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        out.append(QChar::fromUcs4(cp));
        i += extra + 1;
    }
    return out;
}

} // namespace

std::optional<QString> percentDecodeUtf8(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7F) {
            return std::nullopt;
        }
        if (c != u'%') {
            bytes.append(static_cast<char>(c));
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int hi = hexValue(text[i + 1].unicode());
        const int lo = hexValue(text[i + 2].unicode());
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return strictUtf8(bytes);
}

} // namespace vesk
