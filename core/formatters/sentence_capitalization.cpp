#include "core/formatters/sentence_capitalization.h"

#include "core/util/white_space.h"

#include <QList>

#include <vector>

namespace vesk::formatters {

namespace {

[[nodiscard]] bool isSpacingRune(char32_t c) noexcept
{
    return isWhiteSpace(c);
}

[[nodiscard]] bool isAsciiDigit(char32_t c) noexcept
{
    return c >= '0' && c <= '9';
}

[[nodiscard]] bool isAsciiTokenChar(char32_t c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == '-' || c == '.';
}

[[nodiscard]] bool dotBelongsToToken(const std::vector<char32_t>& runes, std::size_t i)
{
    if (i == 0 || i + 1 >= runes.size()) {
        return false;
    }
    const char32_t before = runes[i - 1];
    const char32_t after = runes[i + 1];
    if (isSpacingRune(before) || isSpacingRune(after)) {
        return false;
    }
    if (isAsciiDigit(before) && isAsciiDigit(after)) {
        return true;
    }
    std::size_t start = i;
    while (start > 0 && !isSpacingRune(runes[start - 1])) {
        --start;
    }
    std::size_t end = i + 1;
    while (end < runes.size() && !isSpacingRune(runes[end])) {
        ++end;
    }
    bool ascii = true;
    for (std::size_t k = start; k < end; ++k) {
        const char32_t c = runes[k];
        if (c == '@' || (c == ':' && k + 2 < end && runes[k + 1] == '/' && runes[k + 2] == '/')) {
            return true;
        }
        ascii = ascii && isAsciiTokenChar(c);
    }
    return ascii;
}

struct CaseForms {
    bool cased = false;
    // The upper-case form when it is one code point, else 0.
    char32_t singleUpper = 0;
};

[[nodiscard]] CaseForms caseForms(char32_t c)
{
    if (c < 0x80) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        return {lower || upper, lower ? c - 32 : c};
    }
    // Full case mappings: "ß" upper-cases to "SS", which is not one code point.
    const QString one = QString::fromUcs4(&c, 1);
    const QString upper = one.toUpper();
    const QString lower = one.toLower();
    CaseForms forms;
    forms.cased = upper != lower;
    const QList<uint> upperRunes = upper.toUcs4();
    forms.singleUpper = upperRunes.size() == 1 ? upperRunes.front() : 0;
    return forms;
}

} // namespace

TextEditingValue SentenceCapitalizationFormatter::formatEditUpdate(const TextEditingValue& /*oldValue*/,
                                                                   const TextEditingValue& newValue)
{
    if (newValue.text.isEmpty() || newValue.composing()) {
        return newValue;
    }
    // Code points with their UTF-16 offsets; a lone surrogate stands as itself.
    const QString& text = newValue.text;
    std::vector<char32_t> runes;
    std::vector<qsizetype> offsets;
    runes.reserve(static_cast<std::size_t>(text.size()));
    offsets.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.push_back(i);
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            runes.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            runes.push_back(c.unicode());
        }
    }
    QString written = text;
    bool capitalizeNext = true;
    bool changed = false;
    for (std::size_t i = 0; i < runes.size(); ++i) {
        const char32_t ch = runes[i];
        const CaseForms forms = caseForms(ch);
        // An upper case of another UTF-16 length would move the selection: kept as typed.
        if (capitalizeNext && forms.cased && forms.singleUpper != 0
            && QChar::requiresSurrogates(forms.singleUpper) == QChar::requiresSurrogates(ch)) {
            if (forms.singleUpper != ch) {
                const QString upper = QString::fromUcs4(&forms.singleUpper, 1);
                written.replace(offsets[i], upper.size(), upper);
                changed = true;
            }
            capitalizeNext = false;
        }
        if (ch == '!' || ch == '?' || ch == 0x2026 || (ch == '.' && !dotBelongsToToken(runes, i))) {
            capitalizeNext = true;
        } else if (!isSpacingRune(ch) && forms.cased) {
            capitalizeNext = false;
        }
    }
    if (!changed) {
        return newValue;
    }
    TextEditingValue out = newValue;
    out.text = std::move(written);
    return out;
}

} // namespace vesk::formatters
