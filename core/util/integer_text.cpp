#include "core/util/integer_text.h"

#include <limits>

namespace vesk {
namespace {

int digitValue(char16_t c, int base) noexcept
{
    int value = -1;
    if (c >= u'0' && c <= u'9') {
        value = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        value = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        value = c - u'A' + 10;
    }
    return value < base ? value : -1;
}

} // namespace

std::optional<qint64> parseIntegerText(QStringView text) noexcept
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, so the most negative value fits too.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (QChar c : text) {
        const int digit = digitValue(c.unicode(), base);
        if (digit < 0 || value < (lowest + digit) / base) {
            return std::nullopt;
        }
        value = value * base - digit;
    }
    if (negative) {
        return value;
    }
    if (value == lowest) {
        return std::nullopt;
    }
    return -value;
}

} // namespace vesk
