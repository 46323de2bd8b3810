#include "core/util/errors.h"

namespace vesk {

VeskError::VeskError(QString message) : m_message(std::move(message)) {}

VeskError::~VeskError() = default;

const char* VeskError::what() const noexcept
{
    if (m_what.isEmpty()) {
        m_what = toString().toUtf8();
    }
    return m_what.constData();
}

QString FormatError::toString() const
{
    return message().isEmpty() ? QStringLiteral("FormatException")
                               : QStringLiteral("FormatException: ") + message();
}

QString StateError::toString() const
{
    return QStringLiteral("Bad state: ") + message();
}

QString ArgumentError::toString() const
{
    return message().isEmpty() ? QStringLiteral("Invalid argument(s)")
                               : QStringLiteral("Invalid argument(s): ") + message();
}

} // namespace vesk
