#include "core/state/auth/restore_date_text.h"

#include <QDate>
#include <QDateTime>

namespace vesk {

std::optional<Instant> readRestoreUntil(const JsonValue& value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    return Instant::parseIso8601(value.toString().trimmed());
}

QString restoreDateText(Instant moment)
{
    const QDate date = moment.toLocalDateTime().date();
    return QStringLiteral("%1.%2.%3.")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace vesk
