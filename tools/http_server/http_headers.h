#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace vesk::server {

// Header fields in arrival order; names compare case-insensitively.
class HttpHeaders {
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    void add(const QByteArray& name, const QByteArray& value);
    // Replaces every field of that name with one.
    void set(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);

    [[nodiscard]] bool contains(const QByteArray& name) const;
    // The first value of that name, or the fallback.
    [[nodiscard]] QByteArray value(const QByteArray& name, const QByteArray& fallback = {}) const;
    [[nodiscard]] QList<QByteArray> values(const QByteArray& name) const;
    [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

    // True when a comma-separated field of that name holds the token
    // (case-insensitive), as in "Connection: keep-alive, Upgrade".
    [[nodiscard]] bool hasToken(const QByteArray& name, const QByteArray& token) const;

private:
    QList<Entry> m_entries;
};

} // namespace vesk::server
