#include "features/auth/auth_input_rules.h"
#include "features/auth/birth_date_picker_state.h"
#include "features/auth/email_resend_cooldown.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
namespace rules = auth_rules;

TEST(AuthInputRules, EmailPatternMatchesTheWholeTrimmedText)
{
    struct Case {
        QString typed;
        bool valid;
    };
    const Case cases[] = {
        {u"a@b.c"_s, true},
        {u"  User@Example.RU \n"_s, true},
        {u"a@b.c\nx@y.z"_s, false},
        {u"a@b\n.c"_s, false},
        {u"a b@c.d"_s, false},
        {u"a@@b.c"_s, false},
        {u"a@b"_s, false},
        {u"@b.c"_s, false},
        {u""_s, false},
        {u"a@b.c@d.e"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(rules::isEmailAddress(c.typed), c.valid);
    }
    EXPECT_EQ(rules::normalizedEmail(u"  User@Example.RU \n"_s), u"user@example.ru"_s);
}

TEST(AuthInputRules, CodesAreSixAsciiDigits)
{
    struct Case {
        QString typed;
        bool code;
        QString kept;
    };
    const Case cases[] = {
        {u"123456"_s, true, u"123456"_s},
        {u" 123456 "_s, true, u"123456"_s},
        {u"12345"_s, false, u"12345"_s},
        {u"1234567"_s, false, u"123456"_s},
        {u"12a456"_s, false, u"12456"_s},
        // Arabic-Indic digits are digits, but not ours.
        {u"١٢٣٤٥٦"_s, false, u""_s},
        {u"123456\n"_s, true, u"123456"_s},
        {u"\u200F123456"_s, false, u"123456"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(rules::isSixDigitCode(c.typed), c.code);
        EXPECT_EQ(rules::codeFieldText(c.typed), c.kept);
    }
}

TEST(AuthInputRules, UsernameKeepsLatinDigitsUnderscoreAndDot)
{
    EXPECT_EQ(rules::usernameFieldText(u"Ivan_2.0"_s), u"Ivan_2.0"_s);
    EXPECT_EQ(rules::usernameFieldText(u"Иван ivan@home"_s), u"ivanhome"_s);
    EXPECT_EQ(rules::usernameFieldText(QString(33, u'a')), QString(32, u'a'));
    EXPECT_EQ(rules::usernameFieldText(u"a\u200Fb"_s), u"ab"_s);
}

TEST(AuthInputRules, BirthDateRangeEndsExactlyThirteenYearsBack)
{
    struct Case {
        QDate today;
        QDate last;
        QDate initial;
    };
    const Case cases[] = {
        {QDate(2026, 12, 17), QDate(2013, 12, 17), QDate(2008, 12, 17)},
        // No 29 February 13 or 18 years earlier: the day before, never 1 March.
        {QDate(2028, 2, 29), QDate(2015, 2, 28), QDate(2010, 2, 28)},
        {QDate(2024, 2, 29), QDate(2011, 2, 28), QDate(2006, 2, 28)},
        {QDate(2025, 3, 1), QDate(2012, 3, 1), QDate(2007, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        const rules::BirthDateRange range = rules::birthDateRange(c.today, QDate());
        EXPECT_EQ(range.first, QDate(1900, 1, 1));
        EXPECT_EQ(range.last, c.last);
        EXPECT_EQ(range.initial, c.initial);
    }
    // A chosen date is where the picker opens; one past the range is pulled in.
    EXPECT_EQ(rules::birthDateRange(QDate(2026, 1, 1), QDate(1990, 5, 6)).initial, QDate(1990, 5, 6));
    EXPECT_EQ(rules::birthDateRange(QDate(2026, 1, 1), QDate(2020, 5, 6)).initial, QDate(2013, 1, 1));
    EXPECT_EQ(rules::dateText(QDate(2001, 2, 3)), u"03.02.2001"_s);
}

TEST(BirthDatePicker, YearsJumpAndDaysStayInsideTheRange)
{
    BirthDatePickerState picker;
    picker.setFirstDate(QDate(1900, 1, 1));
    picker.setLastDate(QDate(2015, 2, 28));
    picker.setSelectedDate(QDate(2010, 2, 28));
    EXPECT_EQ(picker.year(), 2010);
    EXPECT_EQ(picker.month(), 1);
    EXPECT_EQ(picker.monthTitle(), u"Февраль 2010"_s);
    // Thirty years back in one choice, the day kept.
    picker.showYear(1980);
    EXPECT_EQ(picker.selectedDate(), QDate(1980, 2, 28));
    picker.showYear(2015);
    picker.showNextMonth();
    EXPECT_EQ(picker.month(), 1);
    EXPECT_FALSE(picker.canShowNextMonth());
    EXPECT_TRUE(picker.isSelectable(QDate(2015, 2, 28)));
    EXPECT_FALSE(picker.isSelectable(QDate(2015, 3, 1)));
    picker.choose(QDate(2015, 3, 1));
    EXPECT_EQ(picker.selectedDate(), QDate(2015, 2, 28));
    picker.setSelectedDate(QDate(2020, 1, 1));
    EXPECT_EQ(picker.selectedDate(), QDate(2015, 2, 28));
    EXPECT_EQ(picker.years().first().toInt(), 2015);
    EXPECT_EQ(picker.years().last().toInt(), 1900);
    picker.showYear(1900);
    picker.showPreviousMonth();
    picker.showPreviousMonth();
    EXPECT_EQ(picker.month(), 0);
    EXPECT_FALSE(picker.canShowPreviousMonth());
}

TEST(EmailResendCooldown, CountsDownOneAddressOnTheInjectedTimers)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    // A second at a time, as the ticks come.
    const auto advance = [&clock](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            clock.advance(1'000'000);
        }
    };
    EmailResendCooldown cooldown;
    cooldown.setTimerSource(&timers);
    int ticks = 0;
    QObject::connect(&cooldown, &EmailResendCooldown::changed, [&] { ++ticks; });
    cooldown.start(u" A@B.C "_s);
    EXPECT_EQ(cooldown.remainingFor(u"a@b.c"_s), 60);
    EXPECT_EQ(cooldown.remainingFor(u"other@b.c"_s), 0);
    advance(1);
    EXPECT_EQ(cooldown.remainingFor(u"A@b.c"_s), 59);
    // Another address replaces the first.
    cooldown.start(u"other@b.c"_s);
    EXPECT_EQ(cooldown.remainingFor(u"a@b.c"_s), 0);
    advance(59);
    EXPECT_EQ(cooldown.remainingFor(u"other@b.c"_s), 1);
    advance(1);
    EXPECT_EQ(cooldown.remainingFor(u"other@b.c"_s), 0);
    const int before = ticks;
    advance(5);
    EXPECT_EQ(ticks, before);
    // Disposed, it no longer ticks.
    cooldown.start(u"a@b.c"_s);
    cooldown.dispose();
    advance(3);
    EXPECT_EQ(cooldown.remainingFor(u"a@b.c"_s), 60);
}

} // namespace
} // namespace vesk
