#include "core/util/number_text.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vesk {

namespace {

[[nodiscard]] bool isAsciiDigit(QChar c) noexcept
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

[[nodiscard]] int digitValue(char16_t c, int base) noexcept
{
    int v = -1;
    if (c >= u'0' && c <= u'9') {
        v = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        v = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        v = c - u'A' + 10;
    }
    return v < base ? v : -1;
}

// 2^63 as a double; every double below it converts exactly.
constexpr double kInt64Limit = 9223372036854775808.0;

} // namespace

std::optional<qint64> parseIntegerText(QStringView text) noexcept
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    if (pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so INT64_MIN fits.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = digitValue(text[pos].unicode(), base);
        if (digit < 0 || value < (kMin + digit) / base) {
            return std::nullopt;
        }
        value = value * base - digit;
    }
    if (!negative) {
        if (value == kMin) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

std::optional<double> parseDecimalText(QStringView text)
{
    qsizetype pos = 0;
    const qsizetype n = text.size();
    if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
        ++pos;
    }
    qsizetype digits = 0;
    while (pos < n && isAsciiDigit(text[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < n && text[pos] == u'.') {
        ++pos;
        while (pos < n && isAsciiDigit(text[pos])) {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (pos < n && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
            ++pos;
        }
        qsizetype exponentDigits = 0;
        while (pos < n && isAsciiDigit(text[pos])) {
            ++pos;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (pos != n) {
        return std::nullopt;
    }
    // strtod under the "C" numeric locale, which the program sets at start.
    const QByteArray latin = text.toLatin1();
    return std::strtod(latin.constData(), nullptr);
}

std::optional<qint64> truncatedInt64(double value) noexcept
{
    const double truncated = std::trunc(value);
    if (std::isnan(truncated) || truncated >= kInt64Limit || truncated < -kInt64Limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(truncated);
}

} // namespace vesk
