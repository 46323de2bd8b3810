#include "core/util/white_space.h"

namespace vesk {

namespace {

[[nodiscard]] bool isLineControl(char16_t c) noexcept
{
    return c <= 0x1F || c == 0x7F;
}

} // namespace

bool isWhiteSpace(char32_t c) noexcept
{
    return c == 0x85 || isPatternWhiteSpace(c);
}

bool isPatternWhiteSpace(char32_t c) noexcept
{
    if (c < 0x80) {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    }
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QStringView trimmedView(QStringView text) noexcept
{
    // Every member is a BMP character, so UTF-16 units can be tested alone.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin].unicode())) {
        ++begin;
    }
    while (end > begin && isWhiteSpace(text[end - 1].unicode())) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString trimWhiteSpace(QStringView text)
{
    return trimmedView(text).toString();
}

QString collapseToLine(QStringView text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isLineControl(u) || isPatternWhiteSpace(u)) {
            if (!inSpace) {
                collapsed.append(QLatin1Char(' '));
            }
            inSpace = true;
        } else {
            collapsed.append(c);
            inSpace = false;
        }
    }
    const QStringView trimmed = trimmedView(collapsed);
    return trimmed.size() == collapsed.size() ? collapsed : trimmed.toString();
}

} // namespace vesk
