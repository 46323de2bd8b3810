#include "core/api/http/http_headers.h"

#include "core/util/errors.h"
#include "core/util/text_checks.h"

namespace vesk {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void check(QByteArrayView name, QByteArrayView value)
{
    if (!isHttpToken(name)) {
        throw ArgumentError(QStringLiteral("Invalid HTTP header name"));
    }
    if (!isSafeHeaderValue(value)) {
        throw ArgumentError(QStringLiteral("Invalid HTTP header value for ") + QString::fromLatin1(name));
    }
}

} // namespace

bool isHttpToken(QByteArrayView name) noexcept
{
    if (name.isEmpty()) {
        return false;
    }
    static constexpr QByteArrayView separators("()<>@,;:\\\"/[]?={} \t");
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || separators.contains(c)) {
            return false;
        }
    }
    return true;
}

void HttpHeaders::set(QByteArrayView name, QByteArrayView value)
{
    check(name, value);
    remove(name);
    m_fields.append({name.toByteArray(), value.toByteArray()});
}

void HttpHeaders::add(QByteArrayView name, QByteArrayView value)
{
    check(name, value);
    m_fields.append({name.toByteArray(), value.toByteArray()});
}

void HttpHeaders::remove(QByteArrayView name)
{
    m_fields.removeIf([name](const Field& field) { return sameName(field.first, name); });
}

std::optional<QByteArray> HttpHeaders::value(QByteArrayView name) const
{
    for (const Field& field : m_fields) {
        if (sameName(field.first, name)) {
            return field.second;
        }
    }
    return std::nullopt;
}

} // namespace vesk
