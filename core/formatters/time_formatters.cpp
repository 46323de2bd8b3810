#include "core/formatters/time_formatters.h"

#include "core/util/civil_time.h"
#include "core/util/clock.h"

namespace vesk::formatters {

namespace {

using civil::CivilDate;

constexpr qint64 kMicrosPerMinute = 60 * civil::kMicrosPerSecond;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;

struct LocalMoment {
    qint64 days = 0; // local calendar days since 1970-01-01
    CivilDate date;
    int hour = 0;
    int minute = 0;
};

[[nodiscard]] LocalMoment local(Instant t)
{
    const qint64 utc = t.seconds();
    const qint64 wall = utc + civil::localOffsetSecondsAt(utc).value_or(0);
    LocalMoment out;
    out.days = civil::floorDiv(wall, 86'400);
    out.date = civil::civilFromDays(out.days);
    const qint64 second = civil::floorMod(wall, 86'400);
    out.hour = static_cast<int>(second / 3600);
    out.minute = static_cast<int>(second / 60 % 60);
    return out;
}

[[nodiscard]] QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

[[nodiscard]] QString time(const LocalMoment& t)
{
    return twoDigits(t.hour) + u':' + twoDigits(t.minute);
}

[[nodiscard]] QString dayMonth(const LocalMoment& t)
{
    return twoDigits(t.date.day) + u'.' + twoDigits(t.date.month);
}

[[nodiscard]] QString dayMonthYear(const LocalMoment& t)
{
    return dayMonth(t) + u'.' + QString::number(t.date.year);
}

[[nodiscard]] bool sameDay(const LocalMoment& a, const LocalMoment& b)
{
    return a.days == b.days;
}

// The day one year before (year, month, day); 29 February of a year before
// a non-leap year rolls over to 1 March.
[[nodiscard]] qint64 daysOneYearEarlier(const CivilDate& date)
{
    const qint64 year = date.year - 1;
    if (!civil::isValidDate(year, date.month, date.day)) {
        return civil::daysFromCivil(year, date.month + 1, 1);
    }
    return civil::daysFromCivil(year, date.month, date.day);
}

} // namespace

QString relativeTime(Instant t, const Clock& clock)
{
    const qint64 d = clock.now().micros() - t.micros();
    if (d / civil::kMicrosPerSecond < 45) {
        return QStringLiteral("только что");
    }
    if (d / kMicrosPerMinute < 60) {
        return QString::number(d / kMicrosPerMinute) + QStringLiteral(" мин");
    }
    if (d / kMicrosPerHour < 24) {
        return QString::number(d / kMicrosPerHour) + QStringLiteral(" ч");
    }
    const qint64 days = d / civil::kMicrosPerDay;
    if (days == 1) {
        return QStringLiteral("вчера");
    }
    if (days < 7) {
        return QString::number(days) + QStringLiteral(" д");
    }
    return dayMonth(local(t));
}

QString formatLastSeenStatus(Instant t, const Clock& clock)
{
    const Instant nowInstant = clock.now();
    const qint64 d = nowInstant.micros() - t.micros();
    if (d / civil::kMicrosPerSecond < 45) {
        return QStringLiteral("был(а) только что");
    }
    if (d / kMicrosPerMinute < 60) {
        return QStringLiteral("был(а) ") + QString::number(std::max<qint64>(1, d / kMicrosPerMinute))
            + QStringLiteral(" мин назад");
    }
    const LocalMoment now = local(nowInstant);
    const LocalMoment seen = local(t);
    if (sameDay(now, seen)) {
        return QStringLiteral("был(а) сегодня ") + time(seen);
    }
    if (sameDay(local(nowInstant.plusMicros(-civil::kMicrosPerDay)), seen)) {
        return QStringLiteral("был(а) вчера ") + time(seen);
    }
    if (now.date.year == seen.date.year) {
        return QStringLiteral("был(а) ") + dayMonth(seen) + QStringLiteral(" в ") + time(seen);
    }
    return QStringLiteral("был(а) ") + dayMonthYear(seen) + QStringLiteral(" в ") + time(seen);
}

QString formatPresenceStatus(bool isOnline, std::optional<Instant> lastSeenAt, bool presenceVisible,
                             const Clock& clock, const QString& hiddenText)
{
    if (presenceVisible && isOnline) {
        return QStringLiteral("онлайн");
    }
    if (!presenceVisible || !lastSeenAt) {
        return hiddenText;
    }
    return formatLastSeenStatus(*lastSeenAt, clock);
}

QString formatChatListTimestamp(std::optional<Instant> t, const Clock& clock)
{
    if (!t) {
        return QString();
    }
    const LocalMoment moment = local(*t);
    const qint64 k = local(clock.now()).days - moment.days;
    if (k == 0 || k == 1) {
        return time(moment);
    }
    if (k >= 2 && k <= 6) {
        static const QString kWeekdays[7] = {
            QStringLiteral("Вс"), QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
            QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб"),
        };
        return kWeekdays[civil::weekdayFromDays(moment.days)];
    }
    return dayMonthYear(moment);
}

QString storyPublicationTime(Instant t, const Clock& clock)
{
    const LocalMoment moment = local(t);
    const qint64 today = local(clock.now()).days;
    QString label;
    if (moment.days == today) {
        label = QStringLiteral("сегодня");
    } else if (moment.days == today - 1) {
        label = QStringLiteral("вчера");
    } else {
        label = dayMonth(moment);
    }
    return label + u' ' + time(moment);
}

QString commentTimestamp(Instant t, bool edited, const Clock& clock)
{
    const LocalMoment moment = local(t);
    const LocalMoment now = local(clock.now());
    QString datePart;
    if (moment.days == now.days - 1) {
        datePart = QStringLiteral("Вчера ");
    } else if (moment.days != now.days) {
        datePart = dayMonth(moment);
        if (moment.days < daysOneYearEarlier(now.date)) {
            datePart += u'.' + twoDigits(civil::floorMod(moment.date.year, 100));
        }
        datePart += u' ';
    }
    return (edited ? QStringLiteral("изм. ") : QString()) + datePart + time(moment);
}

QString chatDateLabel(Instant t)
{
    return dayMonthYear(local(t));
}

} // namespace vesk::formatters
