#include "core/util/utf8.h"

namespace vesk {

namespace {

// The code point at i and its length in code units; lone surrogates give
// U+FFFD and length 1.
struct CodePoint {
    char32_t value;
    qsizetype units;
    bool lone;
};

[[nodiscard]] CodePoint codePointAt(QStringView text, qsizetype i) noexcept
{
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit)) {
        if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            return {QChar::surrogateToUcs4(unit, text[i + 1].unicode()), 2, false};
        }
        return {0xFFFD, 1, true};
    }
    if (QChar::isLowSurrogate(unit)) {
        return {0xFFFD, 1, true};
    }
    return {unit, 1, false};
}

} // namespace

bool hasLoneSurrogate(QStringView text) noexcept
{
    for (qsizetype i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        if (cp.lone) {
            return true;
        }
        i += cp.units;
    }
    return false;
}

QByteArray toUtf8Replacing(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        const char32_t c = cp.value;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        i += cp.units;
    }
    return out;
}

} // namespace vesk
