#include "core/json/json_writer.h"

#include "core/json/json_write_parts.h"

namespace vesk {
namespace json_detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnitEscape(QByteArray& out, char16_t unit)
{
    const char escaped[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                             kHex[unit & 0xF]};
    out.append(escaped, 6);
}

[[nodiscard]] bool plainAscii(char16_t unit) noexcept
{
    return unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\';
}

} // namespace

void appendQuoted(QByteArray& out, QStringView text)
{
    out.append('"');
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t* run = p;
        while (p < end && plainAscii(*p)) {
            ++p;
        }
        if (p > run) {
            const qsizetype start = out.size();
            out.resize(start + (p - run));
            char* o = out.data() + start;
            for (const char16_t* q = run; q < p; ++q) {
                *o++ = static_cast<char>(*q);
            }
            continue;
        }
        const char16_t unit = *p++;
        switch (unit) {
        case u'"': out.append("\\\"", 2); break;
        case u'\\': out.append("\\\\", 2); break;
        case u'\b': out.append("\\b", 2); break;
        case u'\t': out.append("\\t", 2); break;
        case u'\n': out.append("\\n", 2); break;
        case u'\f': out.append("\\f", 2); break;
        case u'\r': out.append("\\r", 2); break;
        default:
            if (unit < 0x20) {
                appendUnitEscape(out, unit);
            } else if (unit < 0x800) {
                out.append(static_cast<char>(0xC0 | (unit >> 6)));
                out.append(static_cast<char>(0x80 | (unit & 0x3F)));
            } else if (unit >= 0xD800 && unit <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(*p) - 0xDC00);
                ++p;
                out.append(static_cast<char>(0xF0 | (cp >> 18)));
                out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                out.append(static_cast<char>(0x80 | (cp & 0x3F)));
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                appendUnitEscape(out, unit);
            } else {
                out.append(static_cast<char>(0xE0 | (unit >> 12)));
                out.append(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
                out.append(static_cast<char>(0x80 | (unit & 0x3F)));
            }
            break;
        }
    }
    out.append('"');
}

} // namespace json_detail

namespace {

void writeValue(QByteArray& out, const JsonValue& value)
{
    switch (value.type()) {
    case JsonValue::Type::Null:
        out.append("null", 4);
        break;
    case JsonValue::Type::Bool:
        if (value.toBool()) {
            out.append("true", 4);
        } else {
            out.append("false", 5);
        }
        break;
    case JsonValue::Type::Int:
        json_detail::appendInt(out, value.toInt());
        break;
    case JsonValue::Type::Double:
        json_detail::appendDouble(out, value.toDouble());
        break;
    case JsonValue::Type::String:
        json_detail::appendQuoted(out, value.toString());
        break;
    case JsonValue::Type::Array: {
        out.append('[');
        bool first = true;
        for (const JsonValue& item : value.toArray()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            writeValue(out, item);
        }
        out.append(']');
        break;
    }
    case JsonValue::Type::Object: {
        out.append('{');
        bool first = true;
        for (const JsonObject::Entry& entry : value.toObject()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            json_detail::appendQuoted(out, entry.key);
            out.append(':');
            writeValue(out, entry.value);
        }
        out.append('}');
        break;
    }
    }
}

} // namespace

QByteArray writeJson(const JsonValue& value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

QString writeJsonString(const JsonValue& value)
{
    return QString::fromUtf8(writeJson(value));
}

} // namespace vesk
