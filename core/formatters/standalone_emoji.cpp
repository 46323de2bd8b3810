#include "core/formatters/standalone_emoji.h"

#include "core/text/grapheme.h"
#include "core/util/white_space.h"


namespace vesk::formatters {

namespace {

constexpr char16_t kKeycap = 0x20E3;

[[nodiscard]] bool isEmojiBase(char32_t c) noexcept
{
    if (c >= 0x1F000 && c <= 0x1FAFF) {
        return true;
    }
    switch (c) {
    case 0x00A9: case 0x00AE: case 0x203C: case 0x2049: case 0x2122: case 0x2139: case 0x21A9: case 0x21AA:
    case 0x231A: case 0x231B: case 0x2328: case 0x23CF: case 0x24C2: case 0x25AA: case 0x25AB: case 0x25B6:
    case 0x25C0: case 0x2934: case 0x2935: case 0x2B1B: case 0x2B1C: case 0x2B50: case 0x2B55: case 0x3030:
    case 0x303D: case 0x3297: case 0x3299:
        return true;
    default:
        break;
    }
    return (c >= 0x2194 && c <= 0x2199) || (c >= 0x23E9 && c <= 0x23F3) || (c >= 0x23F8 && c <= 0x23FA)
        || (c >= 0x25FB && c <= 0x27BF) || (c >= 0x2B05 && c <= 0x2B07);
}

[[nodiscard]] bool isEmojiComponent(char32_t c) noexcept
{
    return isEmojiBase(c) || c == 0x200D || c == 0xFE0E || c == 0xFE0F || (c >= 0xE0020 && c <= 0xE007F);
}

[[nodiscard]] bool isKeycap(QStringView t) noexcept
{
    const QChar key = t.isEmpty() ? QChar() : t.front();
    const bool keyOk = (key >= u'0' && key <= u'9') || key == u'#' || key == u'*';
    if (!keyOk) {
        return false;
    }
    return (t.size() == 2 && t[1] == QChar(kKeycap))
        || (t.size() == 3 && t[1] == QChar(0xFE0F) && t[2] == QChar(kKeycap));
}

} // namespace

QString standaloneEmoji(QStringView text)
{
    const QStringView t = trimmedView(text);
    if (t.isEmpty() || !text::isOneGrapheme(t)) {
        return QString();
    }
    if (t.contains(QChar(kKeycap))) {
        return isKeycap(t) ? t.toString() : QString();
    }
    bool hasBase = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A lone surrogate stands as itself, which is no component.
        char32_t c = t[i].unicode();
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t[i], t[i + 1]);
            ++i;
        }
        if (!isEmojiComponent(c)) {
            return QString();
        }
        hasBase = hasBase || isEmojiBase(c);
    }
    return hasBase ? t.toString() : QString();
}

} // namespace vesk::formatters
