#include "core/util/instant.h"

#include "core/util/civil_time.h"

#include <QDateTime>

#include <limits>

namespace vesk {

namespace {

qint64 saturatingMultiply(qint64 value, qint64 factor) noexcept
{
    qint64 result = 0;
    if (__builtin_mul_overflow(value, factor, &result)) {
        return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return result;
}

void appendDigits(QString& out, qint64 value, int width)
{
    out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

Instant Instant::fromMillis(qint64 millis) noexcept
{
    return Instant(saturatingMultiply(millis, 1000));
}

Instant Instant::fromSeconds(qint64 seconds) noexcept
{
    return Instant(saturatingMultiply(seconds, civil::kMicrosPerSecond));
}

Instant Instant::fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) {
        return Instant();
    }
    return fromMillis(dateTime.toMSecsSinceEpoch());
}

qint64 Instant::millis() const noexcept
{
    return civil::floorDiv(m_micros, 1000);
}

qint64 Instant::seconds() const noexcept
{
    return civil::floorDiv(m_micros, civil::kMicrosPerSecond);
}

Instant Instant::plusMicros(qint64 delta) const noexcept
{
    qint64 result = 0;
    if (__builtin_add_overflow(m_micros, delta, &result)) {
        return Instant(delta < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
    }
    return Instant(result);
}

QString Instant::toIso8601Utc() const
{
    const qint64 days = civil::floorDiv(m_micros, civil::kMicrosPerDay);
    const qint64 ofDay = m_micros - days * civil::kMicrosPerDay;
    const civil::CivilDate date = civil::civilFromDays(days);

    QString out;
    out.reserve(30);
    if (date.year >= 0 && date.year <= 9999) {
        appendDigits(out, date.year, 4);
    } else if (date.year >= -9999 && date.year < 0) {
        out += QLatin1Char('-');
        appendDigits(out, -date.year, 4);
    } else {
        out += date.year < 0 ? QLatin1Char('-') : QLatin1Char('+');
        appendDigits(out, date.year < 0 ? -date.year : date.year, 6);
    }
    out += QLatin1Char('-');
    appendDigits(out, date.month, 2);
    out += QLatin1Char('-');
    appendDigits(out, date.day, 2);
    out += QLatin1Char('T');
    const qint64 secondsOfDay = ofDay / civil::kMicrosPerSecond;
    appendDigits(out, secondsOfDay / 3600, 2);
    out += QLatin1Char(':');
    appendDigits(out, secondsOfDay / 60 % 60, 2);
    out += QLatin1Char(':');
    appendDigits(out, secondsOfDay % 60, 2);
    out += QLatin1Char('.');
    appendDigits(out, ofDay % civil::kMicrosPerSecond, 6);
    out += QLatin1Char('Z');
    return out;
}

QDateTime Instant::toLocalDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millis(), Qt::LocalTime);
}

} // namespace vesk
