#include "core/util/path_segments.h"

#include "core/util/errors.h"
#include "core/util/utf8.h"

namespace vesk {

namespace {

[[nodiscard]] bool isUnreserved(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

} // namespace

QString encodePathSegment(QStringView segment)
{
    if (segment.isEmpty()) {
        throw ArgumentError(QStringLiteral("A path segment must not be empty"));
    }
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
        throw ArgumentError(QStringLiteral("A path segment must not be \".\" or \"..\""));
    }
    if (hasLoneSurrogate(segment)) {
        throw ArgumentError(QStringLiteral("A path segment must be valid Unicode"));
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = toUtf8Replacing(segment);
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0x0F]);
        }
    }
    return out;
}

QString buildPath(std::initializer_list<QStringView> segments, bool trailingSlash)
{
    QString out = QStringLiteral("/");
    bool first = true;
    for (const QStringView segment : segments) {
        if (!first) {
            out += QLatin1Char('/');
        }
        out += encodePathSegment(segment);
        first = false;
    }
    if (trailingSlash && !first) {
        out += QLatin1Char('/');
    }
    return out;
}

} // namespace vesk
