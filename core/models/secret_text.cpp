#include "core/models/secret_text.h"

#include <QDebug>

#include <ostream>

namespace vesk {

QString SecretText::masked() const
{
    return m_value.isEmpty() ? QString() : QStringLiteral("••••••••");
}

QDebug operator<<(QDebug debug, const SecretText& secret)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "SecretText(" << (secret.isEmpty() ? "empty" : "set") << ')';
    return debug;
}

void PrintTo(const SecretText& secret, std::ostream* os)
{
    *os << "SecretText(" << (secret.isEmpty() ? "empty" : "set") << ')';
}

} // namespace vesk
