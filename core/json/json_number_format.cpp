#include "core/json/json_write_parts.h"
#include "core/json/json_writer.h"

#include "core/util/errors.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vesk {
namespace json_detail {

namespace {

// Longest output: "-" + 17 digits + "e-324" and a little room, or a fixed
// form up to 21 integer digits plus ".0".
constexpr int kNumberBufferSize = 40;

int formatDouble(double value, char* out)
{
    if (!std::isfinite(value)) {
        throw ArgumentError(QStringLiteral("Cannot write a non-finite number as JSON"));
    }
    char sci[32];
    const auto result = std::to_chars(sci, sci + sizeof(sci), value, std::chars_format::scientific);
    // Shortest round-trip digits as "-d.ddde+XX": split into digits and exponent.
    const char* p = sci;
    char* o = out;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[20] = {};
    int k = 0;
    while (p < result.ptr && *p != 'e') {
        if (*p != '.') {
            digits[k++] = *p;
        }
        ++p;
    }
    // The exponent runs to result.ptr; the buffer has no terminator.
    ++p;
    const bool negativeExponent = *p == '-';
    ++p;
    int exponent = 0;
    std::from_chars(p, result.ptr, exponent);
    if (negativeExponent) {
        exponent = -exponent;
    }
    const int n = exponent + 1;
    if (k <= n && n <= 21) {
        for (int i = 0; i < k; ++i) {
            *o++ = digits[i];
        }
        for (int i = k; i < n; ++i) {
            *o++ = '0';
        }
        *o++ = '.';
        *o++ = '0';
    } else if (0 < n && n <= 21) {
        for (int i = 0; i < n; ++i) {
            *o++ = digits[i];
        }
        *o++ = '.';
        for (int i = n; i < k; ++i) {
            *o++ = digits[i];
        }
    } else if (-6 < n && n <= 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = n; i < 0; ++i) {
            *o++ = '0';
        }
        for (int i = 0; i < k; ++i) {
            *o++ = digits[i];
        }
    } else {
        *o++ = digits[0];
        if (k > 1) {
            *o++ = '.';
            for (int i = 1; i < k; ++i) {
                *o++ = digits[i];
            }
        }
        *o++ = 'e';
        *o++ = n - 1 < 0 ? '-' : '+';
        o = std::to_chars(o, out + kNumberBufferSize, std::abs(n - 1)).ptr;
    }
    return static_cast<int>(o - out);
}

} // namespace

void appendDouble(QByteArray& out, double value)
{
    char buffer[kNumberBufferSize];
    out.append(buffer, formatDouble(value, buffer));
}

void appendInt(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr - buffer);
}

} // namespace json_detail

QString formatJsonNumber(double value)
{
    char buffer[json_detail::kNumberBufferSize];
    const int length = json_detail::formatDouble(value, buffer);
    return QString::fromLatin1(buffer, length);
}

} // namespace vesk
