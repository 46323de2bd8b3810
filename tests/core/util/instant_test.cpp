#include "core/util/instant.h"

#include "core/util/random_source.h"
#include "tests/core/util/scoped_time_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

TEST(Instant, DefaultIsTheEpoch)
{
    EXPECT_EQ(Instant().micros(), 0);
    EXPECT_EQ(Instant(), Instant::fromMicros(0));
}

TEST(Instant, MillisAndSecondsRoundTowardsNegativeInfinity)
{
    struct Case {
        qint64 micros;
        qint64 millis;
        qint64 seconds;
    };
    const Case cases[] = {
        {0, 0, 0},           {999, 0, 0},         {1000, 1, 0},          {1'999'999, 1999, 1},
        {-1, -1, -1},        {-1000, -1, -1},     {-1001, -2, -1},       {-1'000'000, -1000, -1},
        {-1'000'001, -1001, -2}, {kMax, kMax / 1000, kMax / 1'000'000}, {kMin, kMin / 1000 - 1, kMin / 1'000'000 - 1},
    };
    for (const Case& c : cases) {
        const Instant instant = Instant::fromMicros(c.micros);
        EXPECT_EQ(instant.millis(), c.millis) << c.micros;
        EXPECT_EQ(instant.seconds(), c.seconds) << c.micros;
    }
}

TEST(Instant, FactoriesScaleAndSaturate)
{
    EXPECT_EQ(Instant::fromMillis(-1).micros(), -1000);
    EXPECT_EQ(Instant::fromSeconds(1714557600).micros(), 1714557600000000);
    EXPECT_EQ(Instant::fromMillis(kMax).micros(), kMax);
    EXPECT_EQ(Instant::fromMillis(kMin).micros(), kMin);
    EXPECT_EQ(Instant::fromSeconds(kMax / 10).micros(), kMax);
    EXPECT_EQ(Instant::fromSeconds(kMin / 10).micros(), kMin);
}

TEST(Instant, PlusMicrosAddsAndSaturates)
{
    EXPECT_EQ(Instant::fromMicros(10).plusMicros(-15).micros(), -5);
    EXPECT_EQ(Instant::fromMicros(kMax - 1).plusMicros(5).micros(), kMax);
    EXPECT_EQ(Instant::fromMicros(kMin + 1).plusMicros(-5).micros(), kMin);
}

TEST(Instant, OrdersByTime)
{
    const Instant early = Instant::fromMicros(-5);
    const Instant late = Instant::fromMicros(7);
    EXPECT_LT(early, late);
    EXPECT_GT(late, early);
    EXPECT_LE(late, late);
    EXPECT_NE(early, late);
    EXPECT_TRUE((early <=> late) < 0);
}

TEST(Instant, WritesIso8601InUtcWithMicroseconds)
{
    struct Case {
        qint64 micros;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000000Z"},
        {1704164645123456, "2024-01-02T03:04:05.123456Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {1709251199000001, "2024-02-29T23:59:59.000001Z"},
        {-62167219200000000, "0000-01-01T00:00:00.000000Z"},
        {-62198755200000000, "-0001-01-01T00:00:00.000000Z"},
        {253402300799999999, "9999-12-31T23:59:59.999999Z"},
        {253402300800000000, "+010000-01-01T00:00:00.000000Z"},
        {-62167219200000000 - 146097LL * 250 * 86'400'000'000LL, "-100000-01-01T00:00:00.000000Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Instant::fromMicros(c.micros).toIso8601Utc(), QLatin1String(c.text)) << c.micros;
    }
}

TEST(Instant, WrittenFormReadsBackToTheSameMicrosecond)
{
    SeededRandom random(7);
    constexpr qint64 kLimit = 100'000'000LL * 86'400'000'000LL;
    for (int i = 0; i < 2000; ++i) {
        const qint64 magnitude = random.nextInt(kLimit + 1);
        const qint64 micros = random.nextInt(2) == 0 ? magnitude : -magnitude;
        const Instant instant = Instant::fromMicros(micros);
        const auto back = Instant::parseIso8601(instant.toIso8601Utc());
        ASSERT_TRUE(back.has_value()) << instant.toIso8601Utc().toStdString();
        ASSERT_EQ(back->micros(), micros) << instant.toIso8601Utc().toStdString();
    }
}

TEST(Instant, ConvertsFromAndToQDateTime)
{
    const QDateTime utc(QDate(2024, 1, 2), QTime(3, 4, 5, 123), QTimeZone::utc());
    EXPECT_EQ(Instant::fromDateTime(utc).micros(), 1704164645123000);
    const QDateTime offset(QDate(2024, 1, 2), QTime(6, 4, 5, 123), QTimeZone(3 * 3600));
    EXPECT_EQ(Instant::fromDateTime(offset).micros(), 1704164645123000);
    EXPECT_EQ(Instant::fromDateTime(QDateTime()), Instant());
}

TEST(Instant, LocalDateTimeFollowsTheSystemZone)
{
    testing::ScopedTimeZone zone("XYZ-3");
    const QDateTime local = Instant::fromMicros(1704164645123999).toLocalDateTime();
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local.date(), QDate(2024, 1, 2));
    EXPECT_EQ(local.time(), QTime(6, 4, 5, 123));
    EXPECT_EQ(local.toMSecsSinceEpoch(), 1704164645123);
}

} // namespace
} // namespace vesk
