#pragma once

#include <QtGlobal>

#include <optional>

// Proleptic Gregorian calendar arithmetic on plain integers, shared by the
// time parsers and formatters. Years may be zero or negative (astronomical).
namespace vesk::civil {

inline constexpr qint64 kMicrosPerSecond = 1'000'000;
inline constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;
// The widest range of instants we accept from text: 100 000 000 days either
// side of the epoch, which keeps every field computation inside int64.
inline constexpr qint64 kMaxAbsMicros = 100'000'000 * kMicrosPerDay;

struct CivilDate {
    qint64 year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
};

[[nodiscard]] constexpr bool isLeapYear(qint64 year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

[[nodiscard]] constexpr int daysInMonth(qint64 year, int month) noexcept
{
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) {
        return 29;
    }
    return kDays[month - 1];
}

[[nodiscard]] constexpr bool isValidDate(qint64 year, int month, int day) noexcept
{
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// Days since 1970-01-01 of a valid date (|year| well below 2^40).
[[nodiscard]] qint64 daysFromCivil(qint64 year, int month, int day) noexcept;
[[nodiscard]] CivilDate civilFromDays(qint64 days) noexcept;
// 0 = Sunday … 6 = Saturday.
[[nodiscard]] int weekdayFromDays(qint64 days) noexcept;

[[nodiscard]] constexpr qint64 floorDiv(qint64 a, qint64 b) noexcept
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

[[nodiscard]] constexpr qint64 floorMod(qint64 a, qint64 b) noexcept
{
    return a - floorDiv(a, b) * b;
}

// Offset of the system's local time zone from UTC, in seconds, at a UTC
// moment given in seconds since the epoch; none when the C library cannot
// convert that moment.
[[nodiscard]] std::optional<qint64> localOffsetSecondsAt(qint64 utcSeconds);

// The UTC moment (seconds) of a local wall-clock time given as seconds since
// 1970-01-01T00:00 local. A wall time that occurs twice (clocks turned back)
// gives the earlier moment; one that falls in a gap (clocks turned forward)
// is read with the offset in force before the gap, so 02:30 in a one-hour
// gap is the moment shown as 03:30 afterwards.
[[nodiscard]] std::optional<qint64> localWallToUtcSeconds(qint64 wallSeconds);

} // namespace vesk::civil
