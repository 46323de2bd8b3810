#include "core/json/json_parser.h"

#include "core/json/utf8_decode.h"
#include "core/util/errors.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vesk {
namespace {

using json_detail::decodeUtf8Sequence;

[[nodiscard]] constexpr bool isDigit(unsigned char c) noexcept
{
    return c >= '0' && c <= '9';
}

[[nodiscard]] int hexValue(unsigned char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A decimal text from_chars could not represent: decide between infinity and
// zero from the position of its first significant digit, as strtod would.
[[nodiscard]] double outOfRangeValue(const unsigned char* p, const unsigned char* end) noexcept
{
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    long long firstDigitExponent = 0;
    bool found = false;
    long long intDigits = 0;
    const unsigned char* intStart = p;
    while (p < end && isDigit(*p)) {
        ++p;
        ++intDigits;
    }
    for (const unsigned char* q = intStart; q < p; ++q) {
        if (*q != '0') {
            firstDigitExponent = intDigits - (q - intStart) - 1;
            found = true;
            break;
        }
    }
    if (p < end && *p == '.') {
        ++p;
        long long position = 0;
        while (p < end && isDigit(*p)) {
            ++position;
            if (!found && *p != '0') {
                firstDigitExponent = -position;
                found = true;
            }
            ++p;
        }
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        while (p < end && isDigit(*p)) {
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000);
            ++p;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    const double magnitude =
        found && firstDigitExponent + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

class JsonReader {
public:
    JsonReader(QByteArrayView text, const JsonParseOptions& options)
        : m_begin(reinterpret_cast<const unsigned char*>(text.data()))
        , m_pos(m_begin)
        , m_end(m_begin + text.size())
        , m_lenient(options.text == JsonTextMode::Lenient)
        , m_maxDepth(options.maxDepth)
    {
    }

    JsonValue readDocument()
    {
        skipSpace();
        if (m_pos == m_end) {
            fail("Unexpected end of input");
        }
        JsonValue value = readValue();
        skipSpace();
        if (m_pos != m_end) {
            fail("Unexpected character");
        }
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw FormatError(QStringLiteral("%1 (at offset %2)").arg(QLatin1String(what)).arg(m_pos - m_begin));
    }

    void skipSpace() noexcept
    {
        while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t')) {
            ++m_pos;
        }
    }

    JsonValue readValue()
    {
        switch (*m_pos) {
        case '{':
            return readObject();
        case '[':
            return readArray();
        case '"':
            return JsonValue(readString());
        case 't':
            readLiteral("true");
            return JsonValue(true);
        case 'f':
            readLiteral("false");
            return JsonValue(false);
        case 'n':
            readLiteral("null");
            return JsonValue();
        default:
            if (*m_pos == '-' || isDigit(*m_pos)) {
                return readNumber();
            }
            fail("Unexpected character");
        }
    }

    void readLiteral(std::string_view literal)
    {
        if (static_cast<std::size_t>(m_end - m_pos) < literal.size()
            || std::string_view(reinterpret_cast<const char*>(m_pos), literal.size()) != literal) {
            fail("Unexpected character");
        }
        m_pos += literal.size();
    }

    void enter()
    {
        if (++m_depth > m_maxDepth) {
            fail("Nesting too deep");
        }
    }

    JsonValue readArray()
    {
        enter();
        ++m_pos;
        std::vector<JsonValue> items;
        skipSpace();
        if (m_pos < m_end && *m_pos == ']') {
            ++m_pos;
            --m_depth;
            return JsonValue(JsonArray());
        }
        for (;;) {
            skipSpace();
            if (m_pos == m_end) {
                fail("Unexpected end of input");
            }
            items.push_back(readValue());
            skipSpace();
            if (m_pos == m_end) {
                fail("Unexpected end of input");
            }
            if (*m_pos == ',') {
                ++m_pos;
                continue;
            }
            if (*m_pos == ']') {
                ++m_pos;
                break;
            }
            fail("Expected ',' or ']'");
        }
        --m_depth;
        return JsonValue(JsonArray(std::move(items)));
    }

    JsonValue readObject()
    {
        enter();
        ++m_pos;
        JsonObject object;
        skipSpace();
        if (m_pos < m_end && *m_pos == '}') {
            ++m_pos;
            --m_depth;
            return JsonValue(std::move(object));
        }
        for (;;) {
            skipSpace();
            if (m_pos == m_end) {
                fail("Unexpected end of input");
            }
            if (*m_pos != '"') {
                fail("Expected a key");
            }
            QString key = readString();
            skipSpace();
            if (m_pos == m_end) {
                fail("Unexpected end of input");
            }
            if (*m_pos != ':') {
                fail("Expected ':'");
            }
            ++m_pos;
            skipSpace();
            if (m_pos == m_end) {
                fail("Unexpected end of input");
            }
            object.insert(std::move(key), readValue());
            skipSpace();
            if (m_pos == m_end) {
                fail("Unexpected end of input");
            }
            if (*m_pos == ',') {
                ++m_pos;
                continue;
            }
            if (*m_pos == '}') {
                ++m_pos;
                break;
            }
            fail("Expected ',' or '}'");
        }
        --m_depth;
        return JsonValue(std::move(object));
    }

    // At the opening quote; leaves the position after the closing one.
    QString readString()
    {
        ++m_pos;
        const unsigned char* start = m_pos;
        while (m_pos < m_end && *m_pos >= 0x20 && *m_pos < 0x80 && *m_pos != '"' && *m_pos != '\\') {
            ++m_pos;
        }
        if (m_pos < m_end && *m_pos == '"') {
            ++m_pos;
            return QString::fromLatin1(reinterpret_cast<const char*>(start), m_pos - 1 - start);
        }
        m_scratch.assign(start, m_pos);
        for (;;) {
            if (m_pos == m_end) {
                fail("Unterminated string");
            }
            const unsigned char c = *m_pos;
            if (c == '"') {
                ++m_pos;
                break;
            }
            if (c == '\\') {
                readEscape();
            } else if (c < 0x20) {
                fail("Control character in string");
            } else if (c < 0x80) {
                m_scratch.push_back(c);
                ++m_pos;
            } else {
                readMultiByte();
            }
        }
        return QString(reinterpret_cast<const QChar*>(m_scratch.data()), static_cast<qsizetype>(m_scratch.size()));
    }

    void readMultiByte()
    {
        const json_detail::Utf8Step step = decodeUtf8Sequence(m_pos, m_end);
        if (!step.valid) {
            if (!m_lenient) {
                fail("Invalid UTF-8");
            }
            m_scratch.push_back(u'\uFFFD');
        } else if (step.codePoint >= 0x10000) {
            const char32_t v = step.codePoint - 0x10000;
            m_scratch.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            m_scratch.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            m_scratch.push_back(static_cast<char16_t>(step.codePoint));
        }
        m_pos += step.length;
    }

    void readEscape()
    {
        if (m_end - m_pos < 2) {
            fail("Unterminated string");
        }
        const unsigned char c = m_pos[1];
        char16_t unit = 0;
        switch (c) {
        case '"': unit = u'"'; break;
        case '\\': unit = u'\\'; break;
        case '/': unit = u'/'; break;
        case 'b': unit = u'\b'; break;
        case 'f': unit = u'\f'; break;
        case 'n': unit = u'\n'; break;
        case 'r': unit = u'\r'; break;
        case 't': unit = u'\t'; break;
        case 'u': {
            if (m_end - m_pos < 6) {
                fail("Invalid \\u escape");
            }
            int value = 0;
            for (int i = 2; i < 6; ++i) {
                const int digit = hexValue(m_pos[i]);
                if (digit < 0) {
                    fail("Invalid \\u escape");
                }
                value = value * 16 + digit;
            }
            // Surrogates, paired or not, go in as the UTF-16 units they name.
            m_scratch.push_back(static_cast<char16_t>(value));
            m_pos += 6;
            return;
        }
        default:
            fail("Invalid escape");
        }
        m_scratch.push_back(unit);
        m_pos += 2;
    }

    JsonValue readNumber()
    {
        const unsigned char* start = m_pos;
        const unsigned char* p = m_pos;
        if (*p == '-') {
            ++p;
        }
        if (p < m_end && *p == '0') {
            ++p;
        } else if (p < m_end && isDigit(*p)) {
            while (p < m_end && isDigit(*p)) {
                ++p;
            }
        } else {
            m_pos = p;
            fail("Invalid number");
        }
        bool integer = true;
        if (p < m_end && *p == '.') {
            ++p;
            if (p == m_end || !isDigit(*p)) {
                m_pos = p;
                fail("Invalid number");
            }
            while (p < m_end && isDigit(*p)) {
                ++p;
            }
            integer = false;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < m_end && (*p == '+' || *p == '-')) {
                ++p;
            }
            if (p == m_end || !isDigit(*p)) {
                m_pos = p;
                fail("Invalid number");
            }
            while (p < m_end && isDigit(*p)) {
                ++p;
            }
            integer = false;
        }
        m_pos = p;
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p);
        if (integer) {
            qint64 value = 0;
            const auto result = std::from_chars(first, last, value);
            if (result.ec == std::errc()) {
                return JsonValue(value);
            }
            // Beyond int64: read it as a double below.
        }
        double value = 0;
        const auto result = std::from_chars(first, last, value);
        if (result.ec == std::errc::result_out_of_range) {
            value = outOfRangeValue(start, p);
        } else if (result.ec != std::errc() || result.ptr != last) {
            fail("Invalid number");
        }
        return JsonValue(value);
    }

    const unsigned char* m_begin;
    const unsigned char* m_pos;
    const unsigned char* m_end;
    bool m_lenient;
    int m_maxDepth;
    int m_depth = 0;
    std::u16string m_scratch;
};

} // namespace

JsonValue parseJson(QByteArrayView utf8, const JsonParseOptions& options)
{
    return JsonReader(utf8, options).readDocument();
}

std::optional<JsonValue> tryParseJson(QByteArrayView utf8, const JsonParseOptions& options)
{
    try {
        return parseJson(utf8, options);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

} // namespace vesk
