#include "core/util/instant.h"

#include "tests/core/util/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

using testing::ScopedTimeZone;

constexpr qint64 kMicrosPerDay = 86'400'000'000LL;
// 0000-01-01T00:00:00Z; 400 Gregorian years are exactly 146 097 days.
constexpr qint64 kYear0 = -62'167'219'200'000'000LL;
constexpr qint64 kCycle400 = 146'097 * kMicrosPerDay;
// The widest accepted range: 100 000 000 days either side of the epoch.
constexpr qint64 kLimit = 100'000'000 * kMicrosPerDay;

struct IsoCase {
    const char16_t* text;
    std::optional<qint64> micros; // none: must not parse
};

void PrintTo(const IsoCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.text).toStdString();
}

class Iso8601Utc : public ::testing::TestWithParam<IsoCase> {};

TEST_P(Iso8601Utc, ParsesAsExpected)
{
    const IsoCase& c = GetParam();
    const auto parsed = Instant::parseIso8601(QStringView(c.text));
    if (c.micros) {
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->micros(), *c.micros);
    } else {
        EXPECT_FALSE(parsed.has_value()) << parsed->micros();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zoned, Iso8601Utc,
    ::testing::Values(
        IsoCase{u"2024-05-01T10:00:00Z", 1714557600000000},
        IsoCase{u"2024-05-01T10:00:00z", 1714557600000000},
        IsoCase{u"2024-05-01 10:00:00Z", 1714557600000000},
        IsoCase{u"2024-05-01T10:00:00 Z", 1714557600000000},
        IsoCase{u"2024-05-01T10Z", 1714557600000000},
        IsoCase{u"2024-05-01T1000Z", 1714557600000000},
        IsoCase{u"2024-05-01T10:00Z", 1714557600000000},
        IsoCase{u"20240501T100000Z", 1714557600000000},
        IsoCase{u"2024-0501T10:0000Z", 1714557600000000},
        IsoCase{u"202405-01T10:00:00Z", 1714557600000000},
        IsoCase{u"+2024-05-01T10:00:00Z", 1714557600000000},
        IsoCase{u"2024-01-02T03:04:05.123456Z", 1704164645123456},
        IsoCase{u"2024-02-29T23:59:59.999999+03:00", 1709240399999999},
        IsoCase{u"2024-02-29T23:59:59.999999+0300", 1709240399999999},
        IsoCase{u"2024-02-29T23:59:59.999999 +03", 1709240399999999},
        IsoCase{u"20240229T235959,5-0130", 1709256599500000},
        IsoCase{u"2024-05-01T1030 +0530", 1714539600000000},
        IsoCase{u"2024-05-01T10:30:00-00:00", 1714559400000000},
        IsoCase{u"1969-12-31T23:59:59.999999Z", -1},
        IsoCase{u"1970-01-01T00:00:00Z", 0},
        IsoCase{u"0001-01-01T00:00:00Z", -62135596800000000},
        IsoCase{u"9999-12-31T23:59:59.999999Z", 253402300799999999},
        // Fractions: up to six digits count, the rest is cut off, not rounded.
        IsoCase{u"1970-01-01T00:00:00.1Z", 100000},
        IsoCase{u"1970-01-01T00:00:00,000001Z", 1},
        IsoCase{u"1970-01-01T00:00:00.1234567Z", 123456},
        IsoCase{u"1970-01-01T00:00:00.9999999999Z", 999999},
        // Year 0, negative years, six-digit years.
        IsoCase{u"0000-01-01T00:00:00Z", kYear0},
        IsoCase{u"-0000-01-01T00:00:00Z", kYear0},
        IsoCase{u"0000-02-29T00:00:00Z", kYear0 + 59 * kMicrosPerDay},
        IsoCase{u"-0001-01-01T00:00:00Z", kYear0 - 365 * kMicrosPerDay},
        IsoCase{u"-0400-01-01T00:00:00Z", kYear0 - kCycle400},
        IsoCase{u"+100000-01-01T00:00:00Z", kYear0 + 250 * kCycle400},
        IsoCase{u"-100000-01-01T00:00:00Z", kYear0 - 250 * kCycle400},
        IsoCase{u"+1000000101T00Z", kYear0 + 250 * kCycle400},
        IsoCase{u"+275760-09-13T00:00:00Z", kLimit},
        IsoCase{u"-271821-04-20T00:00:00Z", -kLimit},
        // Refused.
        IsoCase{u"", std::nullopt},
        IsoCase{u"2024", std::nullopt},
        IsoCase{u"2024-05", std::nullopt},
        IsoCase{u"2024-5-01", std::nullopt},
        IsoCase{u"123-05-01", std::nullopt},
        IsoCase{u"1234567-05-01", std::nullopt},
        IsoCase{u"2024--05-01", std::nullopt},
        IsoCase{u"\uFF12\uFF10\uFF12\uFF14-05-01", std::nullopt},
        IsoCase{u"2024-13-01T00:00:00Z", std::nullopt},
        IsoCase{u"2024-00-10T00:00:00Z", std::nullopt},
        IsoCase{u"2024-01-00T00:00:00Z", std::nullopt},
        IsoCase{u"2024-02-30T00:00:00Z", std::nullopt},
        IsoCase{u"2023-02-29T00:00:00Z", std::nullopt},
        IsoCase{u"1900-02-29T00:00:00Z", std::nullopt},
        IsoCase{u"2024-04-31T00:00:00Z", std::nullopt},
        IsoCase{u"2024-05-01T24:00:00Z", std::nullopt},
        IsoCase{u"2024-05-01T10:60Z", std::nullopt},
        IsoCase{u"2024-05-01T10:00:60Z", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00+24:00", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00+05:60", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00+3", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00+03:0", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00+03:", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00GMT", std::nullopt},
        IsoCase{u"2024-05-01Z", std::nullopt},
        IsoCase{u"2024-05-01 Z", std::nullopt},
        IsoCase{u"2024-05-01+03:00", std::nullopt},
        IsoCase{u"2024-05-01 +03:00", std::nullopt},
        IsoCase{u"2024-05-01t10:00:00Z", std::nullopt},
        IsoCase{u"2024-05-01T", std::nullopt},
        IsoCase{u"2024-05-01T1", std::nullopt},
        IsoCase{u"2024-05-01T10:0", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00.Z", std::nullopt},
        IsoCase{u"2024-05-01T10:00.5Z", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00  Z", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00Z ", std::nullopt},
        IsoCase{u" 2024-05-01T10:00:00Z", std::nullopt},
        IsoCase{u"2024-05-01T10:00:00 ", std::nullopt},
        IsoCase{u"2024-05-01  10:00:00", std::nullopt},
        IsoCase{u"+275760-09-13T00:00:00.000001Z", std::nullopt},
        IsoCase{u"-271821-04-19T23:59:59.999999Z", std::nullopt},
        IsoCase{u"+999999-12-31T23:59:59Z", std::nullopt},
        IsoCase{u"-999999-01-01T00:00:00Z", std::nullopt}));

struct LocalCase {
    const char* tz;
    const char16_t* text;
    qint64 utcMicros;
};

void PrintTo(const LocalCase& c, std::ostream* os)
{
    *os << c.tz << " " << QString::fromUtf16(c.text).toStdString();
}

class Iso8601Local : public ::testing::TestWithParam<LocalCase> {};

TEST_P(Iso8601Local, TextWithoutZoneIsLocalTime)
{
    const LocalCase& c = GetParam();
    ScopedTimeZone zone(c.tz);
    const auto parsed = Instant::parseIso8601(QStringView(c.text));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toIso8601Utc(), Instant::fromMicros(c.utcMicros).toIso8601Utc());
}

constexpr const char* kMoscowLike = "XYZ-3";
constexpr const char* kUsEastern = "EST5EDT,M3.2.0,M11.1.0";

INSTANTIATE_TEST_SUITE_P(
    FixedZones, Iso8601Local,
    ::testing::Values(
        LocalCase{kMoscowLike, u"2024-05-01T10:00:00", 1714546800000000},
        LocalCase{kMoscowLike, u"2024-05-01 10:00:00", 1714546800000000},
        LocalCase{kMoscowLike, u"2024-05-01T10", 1714546800000000},
        LocalCase{kMoscowLike, u"2024-05-01", 1714510800000000},
        LocalCase{kMoscowLike, u"20240501", 1714510800000000},
        LocalCase{kMoscowLike, u"2024-05-01T10:00:00.000007", 1714546800000007},
        LocalCase{kMoscowLike, u"2024-05-01T10:00:00Z", 1714557600000000},
        LocalCase{kUsEastern, u"2024-01-15T12:00:00", 1705338000000000},
        LocalCase{kUsEastern, u"2024-07-01T12:00:00.5", 1719849600500000},
        // Clocks go forward at 02:00: 02:30 does not exist and is read with
        // the offset before the gap (07:30Z, shown as 03:30 afterwards).
        LocalCase{kUsEastern, u"2024-03-10T02:30:00", 1710055800000000},
        // Clocks go back at 02:00: 01:30 happens twice; the earlier wins.
        LocalCase{kUsEastern, u"2024-11-03T01:30:00", 1730611800000000},
        LocalCase{kUsEastern, u"2024-11-03T02:30:00", 1730619000000000}));

TEST(Iso8601, FractionDigitsBeyondSixAreIgnoredEvenWhenMany)
{
    const QString text = QStringLiteral("2024-01-02T03:04:05.123456") + QString(1000, QLatin1Char('9'))
        + QStringLiteral("Z");
    const auto parsed = Instant::parseIso8601(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->micros(), 1704164645123456);
}

TEST(Iso8601, ReadsAPartOfALargerText)
{
    const QString text = QStringLiteral("[2024-05-01T10:00:00Z]");
    const auto parsed = Instant::parseIso8601(QStringView(text).sliced(1, text.size() - 2));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->micros(), 1714557600000000);
}

} // namespace
} // namespace vesk
