#include "tools/http_server/http_headers.h"

#include <algorithm>

namespace vesk::server {
namespace {

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) : m_entries(entries) {}

void HttpHeaders::add(const QByteArray& name, const QByteArray& value)
{
    m_entries.append({name, value});
}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value)
{
    remove(name);
    add(name, value);
}

void HttpHeaders::remove(const QByteArray& name)
{
    m_entries.removeIf([&](const Entry& entry) { return sameName(entry.first, name); });
}

bool HttpHeaders::contains(const QByteArray& name) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) { return sameName(entry.first, name); });
}

QByteArray HttpHeaders::value(const QByteArray& name, const QByteArray& fallback) const
{
    for (const auto& entry : m_entries) {
        if (sameName(entry.first, name)) {
            return entry.second;
        }
    }
    return fallback;
}

QList<QByteArray> HttpHeaders::values(const QByteArray& name) const
{
    QList<QByteArray> found;
    for (const auto& entry : m_entries) {
        if (sameName(entry.first, name)) {
            found.append(entry.second);
        }
    }
    return found;
}

bool HttpHeaders::hasToken(const QByteArray& name, const QByteArray& token) const
{
    for (const auto& value : values(name)) {
        for (const auto& part : value.split(',')) {
            if (sameName(part.trimmed(), token)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace vesk::server
