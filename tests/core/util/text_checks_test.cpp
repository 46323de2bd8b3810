#include "core/util/text_checks.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(IsSafeHeaderValue, RefusesLineBreaksAndNul)
{
    struct Case {
        QStringView value;
        bool safe;
    };
    const char16_t withNul[] = {u'a', u'\0', u'b'};
    const Case cases[] = {
        {u"Bearer abc.def", true},
        {u"", true},
        {u"tab\there", true},
        {u"\u0442\u0435\u043A\u0441\u0442", true},
        {u"a\rb", false},
        {u"a\nb", false},
        {u"value\r\nX-Injected: 1", false},
        {u"trailing\n", false},
        {QStringView(withNul, 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeHeaderValue(c.value), c.safe) << c.value.toString().toStdString();
        const QByteArray bytes = c.value.toUtf8();
        EXPECT_EQ(isSafeHeaderValue(QByteArrayView(bytes)), c.safe) << c.value.toString().toStdString();
    }
}

TEST(AnchoredRegex, MatchesOnlyTheWholeText)
{
    // The trap this helper exists for.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^x$")).match(QStringLiteral("x\n")).hasMatch());

    const QRegularExpression re = anchoredRegex(u"[a-z]+");
    EXPECT_TRUE(fullMatch(re, u"abc"));
    EXPECT_FALSE(fullMatch(re, u"abc\n"));
    EXPECT_FALSE(fullMatch(re, u"abc1"));
    EXPECT_FALSE(fullMatch(re, u"1abc"));
    EXPECT_FALSE(fullMatch(re, u""));
    EXPECT_TRUE(re.match(QStringLiteral("abc")).hasMatch());
    EXPECT_FALSE(re.match(QStringLiteral("abc\n")).hasMatch());
}

TEST(AnchoredRegex, AlternativesAreAnchoredAsAWhole)
{
    EXPECT_TRUE(fullMatch(anchoredRegex(u"a|ab"), u"ab"));
    EXPECT_FALSE(fullMatch(anchoredRegex(u"a|b"), u"ab"));
}

TEST(AnchoredRegex, KeepsPatternOptions)
{
    const QRegularExpression re = anchoredRegex(u"abc", QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(fullMatch(re, u"ABC"));
    EXPECT_EQ(re.patternOptions(), QRegularExpression::CaseInsensitiveOption);
}

TEST(FullMatch, AnchorsAPlainRegexToo)
{
    const QRegularExpression plain(QStringLiteral("\\d+"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(fullMatch(plain, u"123"));
    EXPECT_FALSE(fullMatch(plain, u"123\n"));
    EXPECT_FALSE(fullMatch(plain, u"12a"));
    EXPECT_TRUE(fullMatch(QRegularExpression(QStringLiteral("a|ab")), u"ab"));
    EXPECT_TRUE(fullMatch(QRegularExpression(QStringLiteral("x"), QRegularExpression::CaseInsensitiveOption), u"X"));
}

TEST(FullMatch, InvalidRegexMatchesNothing)
{
    EXPECT_FALSE(fullMatch(QRegularExpression(QStringLiteral("(")), u"("));
    EXPECT_FALSE(fullMatch(anchoredRegex(u"["), u"["));
}

} // namespace
} // namespace vesk
