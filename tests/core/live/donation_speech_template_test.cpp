#include "core/live/donation_speech_template.h"

#include <gtest/gtest.h>

#include <QString>

#include <limits>

using namespace vesk;

namespace {

QString repeat(const QString& unit, int n)
{
    return unit.repeated(n);
}

TEST(DonationSpeechTemplate, AmountInRoubles)
{
    const std::pair<qint64, const char*> cases[] = {
        {-5, "0"},
        {0, "0"},
        {100, "1"},
        {105, "1,05"},
        {300, "3"},
        {305, "3,05"},
        {9999, "99,99"},
        {123456, "1234,56"},
        {1'000'000'000'000, "10000000000"},
        {1'000'000'000'001, "10000000000"},
        {std::numeric_limits<qint64>::max(), "10000000000"},
        {std::numeric_limits<qint64>::min(), "0"},
    };
    for (const auto& [kopecks, text] : cases) {
        SCOPED_TRACE(kopecks);
        EXPECT_EQ(DonationSpeechTemplate::amount(kopecks), QString::fromUtf8(text));
    }
}

TEST(DonationSpeechTemplate, ValidTemplates)
{
    const std::pair<QString, bool> cases[] = {
        {QString(), true},
        {QStringLiteral("Спасибо, {name}!"), true},
        {QStringLiteral("{name} {amount} {message} {name}"), true},
        {QStringLiteral("{Name}"), false},
        {QStringLiteral("{{name}}"), false},
        {QStringLiteral("{donor}"), false},
        {QStringLiteral("a } b"), false},
        {QStringLiteral("{name"), false},
        {repeat(QStringLiteral("a"), 300), true},
        {repeat(QStringLiteral("a"), 301), false},
        // Code points, not UTF-16 units: 300 emoji are 600 units.
        {repeat(QStringLiteral("😀"), 300), true},
        {repeat(QStringLiteral("😀"), 301), false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text.left(40).toStdString());
        EXPECT_EQ(DonationSpeechTemplate::valid(text), valid);
    }
}

TEST(DonationSpeechTemplate, ExpandMarkupControlsAndLimits)
{
    struct Case {
        const char* name;
        qint64 kopecks;
        QString message;
        QString donor;
        QString templ;
        QString expected;
    };
    const QString donor90 = repeat(QStringLiteral("б"), 90);
    const QString emojiDonor = repeat(QStringLiteral("😀"), 85);
    const Case cases[] = {
        {"plain fill", 305, QStringLiteral("Привет"), QStringLiteral("Анна"),
         QStringLiteral("{name} даёт {amount}: {message}"), QStringLiteral("Анна даёт 3,05: Привет")},
        {"markup in the name", 100, QString(), QStringLiteral("<b>Анна</b>"), QStringLiteral("{name}!"),
         QStringLiteral("Анна!")},
        {"line breaks and tabs", 0, QStringLiteral("раз\n\tдва\r\n  три"), QString(), QStringLiteral("{message}"),
         QStringLiteral("раз два три")},
        {"controls in the template", 0, QStringLiteral("x"), QString(), QStringLiteral("a\u0001b\u007f{message}"),
         QStringLiteral("a b x")},
        {"literal markup in the template", 0, QStringLiteral("m"), QString(), QStringLiteral("<i>{message}</i> ok"),
         QStringLiteral("m ok")},
        {"an unclosed tag stays", 0, QStringLiteral("1 < 2"), QString(), QStringLiteral("{message}"),
         QStringLiteral("1 < 2")},
        {"inserted values are not expanded again", 0, QStringLiteral("{name}"), QStringLiteral("Анна"),
         QStringLiteral("{message}"), QStringLiteral("{name}")},
        {"name cut to 80 code points", 0, QString(), donor90, QStringLiteral("{name}"), donor90.left(80)},
        {"emoji name cut by code points", 0, QString(), emojiDonor, QStringLiteral("{name}"),
         repeat(QStringLiteral("😀"), 80)},
        {"no-break spaces collapse", 0, QStringLiteral("a\u00a0\u00a0b\u3000"), QString(), QStringLiteral("{message}"),
         QStringLiteral("a b")},
        {"invalid template", 100, QStringLiteral("m"), QStringLiteral("n"), QStringLiteral("{Name}"), QString()},
        {"empty template", 100, QStringLiteral("m"), QStringLiteral("n"), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DonationSpeechTemplate::expand(c.kopecks, c.message, c.donor, c.templ), c.expected);
    }

    // The whole result is at most 700 code points.
    const QString long700 = repeat(QStringLiteral("ж"), 700);
    const QString out = DonationSpeechTemplate::expand(0, long700, QStringLiteral("Анна"), QStringLiteral("{name} {message}"));
    EXPECT_EQ(DonationSpeechTemplate::codePointCount(out), 700);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Анна ж")));
    const QString emoji = DonationSpeechTemplate::plain(repeat(QStringLiteral("😀"), 800));
    EXPECT_EQ(emoji.size(), 1400);
}

TEST(DonationSpeechTemplate, PlainAndBounded)
{
    EXPECT_EQ(DonationSpeechTemplate::plain(QStringLiteral("  a   b  "), 2), QStringLiteral("a"));
    EXPECT_EQ(DonationSpeechTemplate::plain(QStringLiteral("<br><br>"), 10), QString());
    // The template's white space: U+0085 trimmed but not collapsed, U+200B kept.
    EXPECT_EQ(DonationSpeechTemplate::plain(QStringLiteral("\u0085a\u0085\u00a0\u3000b\u2028\ufeff"), 10),
              QStringLiteral("a\u0085 b"));
    EXPECT_EQ(DonationSpeechTemplate::plain(QStringLiteral("\u200ba \u200b"), 10), QStringLiteral("\u200ba \u200b"));
    EXPECT_EQ(DonationSpeechTemplate::bounded(QStringLiteral("a😀b"), 2), QStringLiteral("a😀"));
    EXPECT_EQ(DonationSpeechTemplate::bounded(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(DonationSpeechTemplate::bounded(QStringLiteral("ab"), 9), QStringLiteral("ab"));
    // A lone surrogate counts as one code point.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    EXPECT_EQ(DonationSpeechTemplate::codePointCount(lone), 2);
}

} // namespace
