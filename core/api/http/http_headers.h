#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

namespace vesk {

// Header fields in order, names compared without regard to case.
class HttpHeaders {
public:
    using Field = QPair<QByteArray, QByteArray>;

    // Replaces every field of that name; throws ArgumentError for a name that
    // is not a token or a value holding CR, LF or NUL.
    void set(QByteArrayView name, QByteArrayView value);
    void add(QByteArrayView name, QByteArrayView value);
    void remove(QByteArrayView name);

    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView name) const;
    [[nodiscard]] bool contains(QByteArrayView name) const { return value(name).has_value(); }
    [[nodiscard]] const QList<Field>& fields() const noexcept { return m_fields; }
    [[nodiscard]] bool isEmpty() const noexcept { return m_fields.isEmpty(); }

private:
    QList<Field> m_fields;
};

[[nodiscard]] bool isHttpToken(QByteArrayView name) noexcept;

} // namespace vesk
