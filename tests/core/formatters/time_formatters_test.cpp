#include "core/formatters/time_formatters.h"

#include "core/util/clock.h"
#include "tests/core/util/scoped_time_zone.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::formatters;

namespace {

constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

Instant at(const char* iso)
{
    return *Instant::parseIso8601(QString::fromLatin1(iso));
}

// Moscow keeps UTC+3 all year; "now" is Wednesday 12 June 2024, 15:30.
class MoscowFormatters : public ::testing::Test {
protected:
    vesk::testing::ScopedTimeZone zone{"Europe/Moscow"};
    FakeClock clock{at("2024-06-12T15:30:00+03:00")};
    [[nodiscard]] Instant ago(qint64 micros) const { return clock.now().plusMicros(-micros); }
};

TEST_F(MoscowFormatters, RelativeTime)
{
    const struct {
        qint64 ago;
        const char16_t* text;
    } rows[] = {
        {-kHour, u"только что"},
        {44 * kSecond, u"только что"},
        {45 * kSecond, u"0 мин"},
        {59 * kSecond, u"0 мин"},
        {59 * kMinute, u"59 мин"},
        {23 * kHour + 59 * kMinute, u"23 ч"},
        {30 * kHour, u"вчера"},
        {47 * kHour, u"вчера"},
        {6 * kDay + 23 * kHour, u"6 д"},
        {7 * kDay, u"05.06"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(relativeTime(ago(row.ago), clock), QString::fromUtf16(row.text)) << row.ago;
    }
}

TEST_F(MoscowFormatters, LastSeenAndPresence)
{
    const struct {
        Instant seen;
        const char16_t* text;
    } rows[] = {
        {ago(-kMinute), u"был(а) только что"},
        {ago(50 * kSecond), u"был(а) 1 мин назад"},
        {ago(59 * kMinute), u"был(а) 59 мин назад"},
        {at("2024-06-12T09:05:00+03:00"), u"был(а) сегодня 09:05"},
        {at("2024-06-11T23:59:00+03:00"), u"был(а) вчера 23:59"},
        {at("2024-06-10T08:00:00+03:00"), u"был(а) 10.06 в 08:00"},
        {at("2023-12-31T21:07:00+03:00"), u"был(а) 31.12.2023 в 21:07"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(formatLastSeenStatus(row.seen, clock), QString::fromUtf16(row.text));
    }
    const Instant seen = at("2024-06-12T09:05:00+03:00");
    EXPECT_EQ(formatPresenceStatus(true, seen, true, clock), QStringLiteral("онлайн"));
    EXPECT_EQ(formatPresenceStatus(true, seen, false, clock), QStringLiteral("был(а) недавно"));
    EXPECT_EQ(formatPresenceStatus(false, std::nullopt, true, clock, QStringLiteral("скрыто")),
              QStringLiteral("скрыто"));
    EXPECT_EQ(formatPresenceStatus(false, seen, true, clock), QStringLiteral("был(а) сегодня 09:05"));
}

TEST_F(MoscowFormatters, ChatListStoryAndCommentTimes)
{
    EXPECT_EQ(formatChatListTimestamp(std::nullopt, clock), QString());
    const struct {
        const char* moment;
        const char16_t* chatList;
        const char16_t* story;
        const char16_t* comment;
    } rows[] = {
        {"2024-06-12T01:02:00+03:00", u"01:02", u"сегодня 01:02", u"01:02"},
        {"2024-06-11T22:40:00+03:00", u"22:40", u"вчера 22:40", u"Вчера 22:40"},
        {"2024-06-10T10:00:00+03:00", u"Пн", u"10.06 10:00", u"10.06 10:00"},
        {"2024-06-06T10:00:00+03:00", u"Чт", u"06.06 10:00", u"06.06 10:00"},
        {"2024-06-05T10:00:00+03:00", u"05.06.2024", u"05.06 10:00", u"05.06 10:00"},
        {"2024-06-13T10:00:00+03:00", u"13.06.2024", u"13.06 10:00", u"13.06 10:00"},
        // 200 days and 400 days before.
        {"2023-11-25T12:00:00+03:00", u"25.11.2023", u"25.11 12:00", u"25.11 12:00"},
        {"2023-05-09T12:00:00+03:00", u"09.05.2023", u"09.05 12:00", u"09.05.23 12:00"},
        // Exactly one year before is not before the same day a year earlier.
        {"2023-06-12T00:00:00+03:00", u"12.06.2023", u"12.06 00:00", u"12.06 00:00"},
        {"2023-06-11T23:59:00+03:00", u"11.06.2023", u"11.06 23:59", u"11.06.23 23:59"},
    };
    for (const auto& row : rows) {
        const Instant t = at(row.moment);
        EXPECT_EQ(formatChatListTimestamp(t, clock), QString::fromUtf16(row.chatList)) << row.moment;
        EXPECT_EQ(storyPublicationTime(t, clock), QString::fromUtf16(row.story)) << row.moment;
        EXPECT_EQ(commentTimestamp(t, false, clock), QString::fromUtf16(row.comment)) << row.moment;
    }
    EXPECT_EQ(commentTimestamp(at("2024-06-12T08:15:00+03:00"), true, clock), QStringLiteral("изм. 08:15"));
    EXPECT_EQ(chatDateLabel(at("2026-03-05T00:30:00+03:00")), QStringLiteral("05.03.2026"));
    // The calendar day of the local zone, not of UTC.
    EXPECT_EQ(chatDateLabel(at("2026-03-04T22:30:00Z")), QStringLiteral("05.03.2026"));
}

TEST_F(MoscowFormatters, StoryYesterdayCrossesMonthAndYear)
{
    clock.setNow(at("2025-01-01T00:10:00+03:00"));
    EXPECT_EQ(storyPublicationTime(at("2024-12-31T23:50:00+03:00"), clock), QStringLiteral("вчера 23:50"));
    EXPECT_EQ(commentTimestamp(at("2024-12-31T23:50:00+03:00"), true, clock), QStringLiteral("изм. Вчера 23:50"));
}

TEST_F(MoscowFormatters, CommentOnTwentyNinthOfFebruaryComparesWithFirstOfMarch)
{
    // One year before 29 February 2024 does not exist: it is 1 March 2023.
    clock.setNow(at("2024-02-29T12:00:00+03:00"));
    EXPECT_EQ(commentTimestamp(at("2023-03-01T10:00:00+03:00"), false, clock), QStringLiteral("01.03 10:00"));
    EXPECT_EQ(commentTimestamp(at("2023-02-28T10:00:00+03:00"), false, clock), QStringLiteral("28.02.23 10:00"));
    EXPECT_EQ(commentTimestamp(at("2024-02-28T10:00:00+03:00"), false, clock), QStringLiteral("Вчера 10:00"));

    // A comment written on 29 February, seen in the next year.
    const Instant leapDay = at("2024-02-29T10:00:00+03:00");
    const struct {
        const char* now;
        const char16_t* text;
    } rows[] = {
        {"2025-02-28T12:00:00+03:00", u"29.02 10:00"},
        {"2025-03-01T12:00:00+03:00", u"29.02.24 10:00"},
        {"2024-03-01T12:00:00+03:00", u"Вчера 10:00"},
    };
    for (const auto& row : rows) {
        clock.setNow(at(row.now));
        EXPECT_EQ(commentTimestamp(leapDay, false, clock), QString::fromUtf16(row.text)) << row.now;
    }
}

TEST(ChatListDays, CountCalendarDaysAcrossADaylightSavingChange)
{
    // Berlin moved its clocks forward on 31 March 2024: that day had 23 hours.
    vesk::testing::ScopedTimeZone zone("Europe/Berlin");
    FakeClock clock(at("2024-04-02T00:30:00+02:00"));
    // Between local midnights of 31 March and 2 April lie 47 hours, yet two days.
    EXPECT_EQ(formatChatListTimestamp(at("2024-04-01T23:30:00+02:00"), clock), QStringLiteral("23:30"));
    EXPECT_EQ(formatChatListTimestamp(at("2024-03-31T23:30:00+02:00"), clock), QStringLiteral("Вс"));
    EXPECT_EQ(formatChatListTimestamp(at("2024-03-31T00:30:00+01:00"), clock), QStringLiteral("Вс"));
    EXPECT_EQ(formatChatListTimestamp(at("2024-03-30T23:30:00+01:00"), clock), QStringLiteral("Сб"));
    EXPECT_EQ(formatChatListTimestamp(at("2024-03-27T12:00:00+01:00"), clock), QStringLiteral("Ср"));
    EXPECT_EQ(formatChatListTimestamp(at("2024-03-26T12:00:00+01:00"), clock), QStringLiteral("26.03.2024"));
}

} // namespace
