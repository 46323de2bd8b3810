#pragma once

#include <QString>

#include <iosfwd>

class QDebug;

namespace vesk {

// A credential (stream key, credential URL) held by a record. It prints
// masked everywhere (debug output, test failures), so it never reaches a
// log; screens show it only through an explicit reveal or copy action.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(QString value) : m_value(std::move(value)) {}

    // For the explicit reveal and copy actions and for requests that send it.
    [[nodiscard]] const QString& reveal() const noexcept { return m_value; }
    [[nodiscard]] bool isEmpty() const noexcept { return m_value.isEmpty(); }
    // Bullets for a set value, "" for an empty one; the length is not told.
    [[nodiscard]] QString masked() const;

    friend bool operator==(const SecretText&, const SecretText&) = default;

private:
    QString m_value;
};

QDebug operator<<(QDebug debug, const SecretText& secret);
void PrintTo(const SecretText& secret, std::ostream* os);

} // namespace vesk
