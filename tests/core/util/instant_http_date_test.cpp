#include "core/util/instant.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

constexpr qint64 kNov1994 = 784111777000000; // 1994-11-06T08:49:37Z

Instant utc(const char16_t* iso)
{
    const auto parsed = Instant::parseIso8601(QStringView(iso));
    EXPECT_TRUE(parsed.has_value()) << QString::fromUtf16(iso).toStdString();
    return parsed.value_or(Instant());
}

struct HttpCase {
    const char16_t* text;
    std::optional<qint64> micros;
};

void PrintTo(const HttpCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.text).toStdString();
}

class HttpDateForms : public ::testing::TestWithParam<HttpCase> {};

TEST_P(HttpDateForms, ParsesAsExpected)
{
    const HttpCase& c = GetParam();
    const auto parsed = Instant::parseHttpDate(QStringView(c.text), utc(u"2025-06-01T00:00:00Z"));
    if (c.micros) {
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->micros(), *c.micros);
    } else {
        EXPECT_FALSE(parsed.has_value()) << parsed->toIso8601Utc().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ThreeForms, HttpDateForms,
    ::testing::Values(
        HttpCase{u"Sun, 06 Nov 1994 08:49:37 GMT", kNov1994},
        HttpCase{u"Sunday, 06-Nov-94 08:49:37 GMT", kNov1994},
        HttpCase{u"Sun Nov  6 08:49:37 1994", kNov1994},
        HttpCase{u"Sun Nov 06 08:49:37 1994", kNov1994},
        HttpCase{u"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        HttpCase{u"Thu, 29 Feb 2024 23:59:59 GMT", 1709251199000000},
        // The weekday is not checked against the date.
        HttpCase{u"Mon, 06 Nov 1994 08:49:37 GMT", kNov1994},
        // A leap second reads as the next minute's first second.
        HttpCase{u"Wed, 31 Dec 2008 23:59:60 GMT", 1230768000000000},
        HttpCase{u"Wednesday, 31-Dec-08 23:59:60 GMT", 1230768000000000},
        // Refused.
        HttpCase{u"", std::nullopt},
        HttpCase{u"120", std::nullopt},
        HttpCase{u"sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 08:49:37 gmt", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 08:49:37", std::nullopt},
        HttpCase{u"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 8:49:37 GMT", std::nullopt},
        HttpCase{u"Sun,06 Nov 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 08:49:61 GMT", std::nullopt},
        HttpCase{u"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
        HttpCase{u" Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun, 06-Nov-94 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sunday, 06-Nov-1994 08:49:37 GMT", std::nullopt},
        HttpCase{u"Sun Nov 6 08:49:37 1994", std::nullopt},
        HttpCase{u"Sun Nov  6 08:49:37 94", std::nullopt},
        HttpCase{u"Sun Nov  6 08:49:37 1994 GMT", std::nullopt},
        HttpCase{u"Sun Feb 30 08:49:37 1994", std::nullopt},
        HttpCase{u"2024-05-01T10:00:00Z", std::nullopt}));

struct TwoDigitYearCase {
    const char16_t* reference;
    const char16_t* text;
    const char16_t* expected;
};

class HttpDateTwoDigitYear : public ::testing::TestWithParam<TwoDigitYearCase> {};

TEST_P(HttpDateTwoDigitYear, LandsAtMostFiftyYearsAhead)
{
    const TwoDigitYearCase& c = GetParam();
    const auto parsed = Instant::parseHttpDate(QStringView(c.text), utc(c.reference));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->micros(), utc(c.expected).micros()) << parsed->toIso8601Utc().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rfc850, HttpDateTwoDigitYear,
    ::testing::Values(
        TwoDigitYearCase{u"2025-06-01T00:00:00Z", u"Sunday, 06-Nov-94 08:49:37 GMT", u"1994-11-06T08:49:37Z"},
        TwoDigitYearCase{u"2025-06-01T00:00:00Z", u"Saturday, 01-Jan-00 00:00:00 GMT", u"2000-01-01T00:00:00Z"},
        TwoDigitYearCase{u"2025-06-01T00:00:00Z", u"Friday, 01-Jan-75 00:00:00 GMT", u"2075-01-01T00:00:00Z"},
        TwoDigitYearCase{u"2025-06-01T00:00:00Z", u"Monday, 01-Jun-75 00:00:00 GMT", u"2075-06-01T00:00:00Z"},
        TwoDigitYearCase{u"2025-06-01T00:00:00Z", u"Monday, 01-Jun-75 00:00:01 GMT", u"1975-06-01T00:00:01Z"},
        TwoDigitYearCase{u"2025-06-01T00:00:00Z", u"Thursday, 01-Jan-76 00:00:00 GMT", u"1976-01-01T00:00:00Z"},
        TwoDigitYearCase{u"2099-06-01T00:00:00Z", u"Saturday, 01-Jan-01 00:00:00 GMT", u"2101-01-01T00:00:00Z"},
        TwoDigitYearCase{u"2099-06-01T00:00:00Z", u"Friday, 01-Jan-99 00:00:00 GMT", u"2099-01-01T00:00:00Z"},
        // 29 February exists only in some of the candidate years.
        TwoDigitYearCase{u"2025-06-01T00:00:00Z", u"Tuesday, 29-Feb-00 12:00:00 GMT", u"2000-02-29T12:00:00Z"}));

TEST(HttpDate, RefusesTwentyNinthFebruaryOfACommonYearInRfc850Form)
{
    EXPECT_FALSE(Instant::parseHttpDate(u"Friday, 29-Feb-99 00:00:00 GMT", utc(u"2025-06-01T00:00:00Z")));
}

TEST(HttpDate, WithoutReferenceUsesTheCurrentTime)
{
    const auto parsed = Instant::parseHttpDate(u"Sun, 06 Nov 1994 08:49:37 GMT");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->micros(), kNov1994);
    const auto recent = Instant::parseHttpDate(u"Sunday, 06-Nov-94 08:49:37 GMT");
    ASSERT_TRUE(recent.has_value());
    EXPECT_EQ(recent->micros(), kNov1994);
}

} // namespace
} // namespace vesk
