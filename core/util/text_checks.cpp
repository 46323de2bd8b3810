#include "core/util/text_checks.h"

namespace vesk {

namespace {

template <typename Unit>
[[nodiscard]] bool isSafeUnit(Unit c) noexcept
{
    return c != Unit('\r') && c != Unit('\n') && c != Unit('\0');
}

[[nodiscard]] bool isAnchoredForm(const QString& pattern)
{
    // QRegularExpression::anchoredPattern wraps as \A(?:…)\z.
    return pattern.startsWith(QLatin1String("\\A(?:")) && pattern.endsWith(QLatin1String(")\\z"));
}

} // namespace

bool isSafeHeaderValue(QStringView value) noexcept
{
    for (const QChar c : value) {
        if (!isSafeUnit(c.unicode())) {
            return false;
        }
    }
    return true;
}

bool isSafeHeaderValue(QByteArrayView value) noexcept
{
    for (const char c : value) {
        if (!isSafeUnit(c)) {
            return false;
        }
    }
    return true;
}

QRegularExpression anchoredRegex(QStringView pattern, QRegularExpression::PatternOptions options)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}

bool fullMatch(const QRegularExpression& regex, QStringView text)
{
    if (!regex.isValid()) {
        return false;
    }
    if (isAnchoredForm(regex.pattern())) {
        return regex.match(text).hasMatch();
    }
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(regex.pattern()), regex.patternOptions());
    return anchored.match(text).hasMatch();
}

} // namespace vesk
