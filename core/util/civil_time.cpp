#include "core/util/civil_time.h"

#include <ctime>

namespace vesk::civil {

// Howard Hinnant's days_from_civil / civil_from_days.
qint64 daysFromCivil(qint64 year, int month, int day) noexcept
{
    const qint64 y = year - (month <= 2 ? 1 : 0);
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 mp = month > 2 ? month - 3 : month + 9;
    const qint64 doy = (153 * mp + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(qint64 days) noexcept
{
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int weekdayFromDays(qint64 days) noexcept
{
    // 1970-01-01 was a Thursday.
    return int(floorMod(days + 4, 7));
}

std::optional<qint64> localOffsetSecondsAt(qint64 utcSeconds)
{
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) {
        return std::nullopt;
    }
    return qint64(local.tm_gmtoff);
}

std::optional<qint64> localWallToUtcSeconds(qint64 wallSeconds)
{
    // Follow changes of TZ the way Qt's own local-time code does.
    ::tzset();
    constexpr qint64 kDay = 86'400;
    const auto before = localOffsetSecondsAt(wallSeconds - kDay);
    const auto after = localOffsetSecondsAt(wallSeconds + kDay);
    if (!before || !after) {
        return std::nullopt;
    }
    std::optional<qint64> best;
    for (const qint64 offset : {*before, *after}) {
        const qint64 candidate = wallSeconds - offset;
        const auto actual = localOffsetSecondsAt(candidate);
        if (actual && *actual == offset && (!best || candidate < *best)) {
            best = candidate;
        }
    }
    if (best) {
        return best;
    }
    // In a gap: neither offset reproduces the wall time.
    return wallSeconds - *before;
}

} // namespace vesk::civil
