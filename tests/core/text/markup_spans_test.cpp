#include "core/text/markup_spans.h"

#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/text/markup_pattern.h"
#include "core/util/white_space.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::text;

namespace {

// One run as "text/STYLE[q]/tap": P plain, B bold, S strike, C code, I italic,
// L link; q in a quote context; the tap a link target or "user:id".
QString describe(const MarkupRun& run)
{
    QString style;
    if (run.style.testFlag(MarkupStyle::Bold)) style += u'B';
    if (run.style.testFlag(MarkupStyle::Strike)) style += u'S';
    if (run.style.testFlag(MarkupStyle::Code)) style += u'C';
    if (run.style.testFlag(MarkupStyle::Italic)) style += u'I';
    if (run.style.testFlag(MarkupStyle::Link)) style += u'L';
    if (style.isEmpty()) style = QStringLiteral("P");
    if (run.quoteContext && run.style) style += u'q';
    QString tap;
    if (const auto* link = std::get_if<QString>(&run.tap)) {
        tap = u'/' + *link;
    } else if (const auto* mention = std::get_if<MentionTap>(&run.tap)) {
        tap = u'/' + mention->target().identityKey();
    }
    return run.text + u'/' + style + tap;
}

QString describe(const std::vector<MarkupRun>& runs)
{
    QStringList parts;
    for (const MarkupRun& run : runs) {
        parts << describe(run);
    }
    return parts.join(QStringLiteral(" | "));
}

QString spans(const QString& text, bool formatted, MarkupTaps taps = {true, true}, const JsonValue& mentions = {})
{
    return describe(veskFormattedSpans(text, formatted, taps, mentions));
}

struct SpanCase {
    const char* name;
    const char16_t* text;
    bool formatted;
    const char16_t* expected;
};

class MarkupSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(MarkupSpans, RunsInTextOrder)
{
    const SpanCase& c = GetParam();
    EXPECT_EQ(spans(QString::fromUtf16(c.text), c.formatted), QString::fromUtf16(c.expected)) << c.name;
}

const QString k40 = QStringLiteral("abcdefghij").repeated(4);

INSTANTIATE_TEST_SUITE_P(
    Grammar, MarkupSpans,
    ::testing::Values(
        SpanCase{"bold alone, plain between", u"a **b** c **d**", true, u"a /P | b/B |  c /P | d/B"},
        SpanCase{"markers inside bold are literal", u"**x _y_ [l](https://vesk.test)**", true,
                 u"x _y_ [l](https://vesk.test)/B"},
        SpanCase{"snake case", u"snake_case_word", true, u"snake/P | case/I | word/P"},
        SpanCase{"e-mail with an underscore", u"a_b@x.ru", true, u"a_b@x.ru/L/a_b@x.ru"},
        SpanCase{"e-mail whose local part opens with _", u"_ab@x.ru", true, u"_ab@x.ru/L/_ab@x.ru"},
        SpanCase{"unformatted keeps markers, links stay", u"**b** _i_ `c` ~~s~~ x@y.ru @alice", false,
                 u"**b** _i_ `c` ~~s~~ /P | x@y.ru/L/x@y.ru |  /P | @alice/L/@alice"},
        SpanCase{"unformatted labelled link is literal up to the address",
                 u"[l](https://x.ru)", false, u"[l](/P | https://x.ru/L/https://x.ru | )/P"},
        SpanCase{"рф in either case", u"пример.рф и ПРИМЕР.РФ", false,
                 u"пример.рф/L/пример.рф |  и /P | ПРИМЕР.РФ/L/ПРИМЕР.РФ"},
        SpanCase{"unlisted Cyrillic top-level domain", u"пример.ру", false, u"пример.ру/P"},
        SpanCase{"address before a full stop", u"см. https://x.ru/a.", false,
                 u"см. /P | https://x.ru/a/L/https://x.ru/a | ./P"},
        SpanCase{"address before a closing quotation mark", u"«https://x.ru»", false,
                 u"«/P | https://x.ru/L/https://x.ru | »/P"},
        SpanCase{"two handle characters", u"@ab", false, u"@ab/P"},
        SpanCase{"three handle characters", u"@abc", false, u"@abc/L/@abc"},
        SpanCase{"code on a quote line and on a plain line", u"> `x`\n`y`", true,
                 u"❝ /P | x/Cq | \n/P | y/C"},
        SpanCase{"labelled non-link shows its label", u"[метка](не ссылка)", true, u"метка/P"},
        SpanCase{"labelled link taps its target", u"см. [метка](https://x.ru).", true,
                 u"см. /P | метка/L/https://x.ru | ./P"},
        SpanCase{"spoiler line", u">! секрет !<", false, u"▸ секрет/P"},
        SpanCase{"quote line", u"> цитата", false, u"❝ цитата/P"},
        SpanCase{"five characters sharing the space", u">! !<", false, u">! !</P"},
        SpanCase{"six characters make a spoiler", u">!  !<", false, u"▸ /P"},
        SpanCase{"bold across a line feed", u"**a\nb**", true, u"a\nb/B"},
        SpanCase{"capital schemes", u"HTTPS://X.RU WWW.X.RU MAILTO:A@B.RU", false,
                 u"HTTPS://X.RU/L/HTTPS://X.RU |  /P | WWW.X.RU/L/WWW.X.RU |  /P | MAILTO:A@B.RU/L/MAILTO:A@B.RU"},
        SpanCase{"emoji are no domain label", u"😀😀.com", false, u"😀😀.com/P"},
        SpanCase{"BMP letters are", u"例え.com", false, u"例え.com/L/例え.com"},
        SpanCase{"markers never closed", u"**a ~~b `c _d [e](f", true, u"**a ~~b `c _d [e](f/P"},
        SpanCase{"link in a quote takes the base colour", u"> https://x.ru", false,
                 u"❝ /P | https://x.ru/Lq/https://x.ru"}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return "case" + std::to_string(info.index); });

TEST(MarkupSpansMentions, FortyHandleCharactersLinkTheFirstThirtyTwo)
{
    const QString text = u'@' + k40;
    EXPECT_EQ(spans(text, false),
              u'@' + k40.left(32) + QStringLiteral("/L/@") + k40.left(32) + QStringLiteral(" | ") + k40.mid(32)
                  + QStringLiteral("/P"));
}

TEST(MarkupSpansMentions, StructuredMentionReportsItsTargetUntilALineIsRewritten)
{
    const JsonValue payload = parseJson(
        R"([{"entity_type":"vesk","entity_id":"7","handle":"News","start":7,"end":12}])");
    EXPECT_EQ(spans(QStringLiteral("привет @news!"), false, {true, true}, payload),
              QStringLiteral("привет /P | @news/L/vesk:7 | !/P"));
    // Without a mention callback the tap goes to the link callback.
    EXPECT_EQ(spans(QStringLiteral("привет @news!"), false, {true, false}, payload),
              QStringLiteral("привет /P | @news/L/@news | !/P"));
    // Any rewritten line turns resolution off; the handle is an ordinary profile link.
    EXPECT_EQ(spans(QStringLiteral("привет @news!\n> q"), false, {true, true}, payload),
              QStringLiteral("привет /P | @news/L/@news | !\n❝ q/P"));
    // Without callbacks a link is styled but not tappable.
    EXPECT_EQ(spans(QStringLiteral("@news"), false, {false, false}, payload), QStringLiteral("@news/L"));
}

TEST(MarkupSpansMentions, HostilePayloadsResolveNothingAndNeverThrow)
{
    QByteArray many = "[";
    for (int i = 0; i < 100; ++i) {
        many += R"({"entity_id":"1","handle":"abc","start":0,"end":400},)";
    }
    many += R"({"entity_id":"1","handle":"abc","start":0,"end":4}])";
    for (const QByteArray& json : {many, QByteArray(R"({"a":1})"), QByteArray("[1,null,\"x\"]")}) {
        EXPECT_EQ(spans(QStringLiteral("@abc"), false, {true, true}, parseJson(json)), QStringLiteral("@abc/L/@abc"));
    }
}

TEST(MarkupPattern, WhiteSpaceClassIsTheClientSetLessNextLine)
{
    const QRegularExpression cls(u'[' + patternWhiteSpaceClass() + u']');
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        // QString::fromUcs4 would drop U+FEFF as a byte-order mark.
        const QString one(QChar(static_cast<char16_t>(c)));
        ASSERT_EQ(cls.match(one).hasMatch(), isPatternWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(MarkupPattern, InertBracketsChangeNoMatch)
{
    // Unclosed brackets, a label without target, nested and good links.
    const QString text = QStringLiteral("[[a [b](https://x.ru) [c]( d) [e]] [f](g [h](i) **[j** [[k](l)");
    const QRegularExpression& pattern = markupPattern(true);
    QStringList plain;
    QStringList inert;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        plain << it.next().captured();
    }
    const QString subject = withInertBrackets(text);
    ASSERT_EQ(subject.size(), text.size());
    for (auto it = pattern.globalMatch(subject); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        inert << text.mid(m.capturedStart(), m.capturedLength());
    }
    EXPECT_EQ(inert, plain);
    EXPECT_GT(plain.size(), 2);
}

TEST(MarkupSpansBadInput, LoneSurrogatesAndLongTextsStayText)
{
    QString text = QStringLiteral("a ") + QChar(0xD800) + QStringLiteral(" https://x.ru ") + QChar(0xDC00)
        + QStringLiteral("b");
    EXPECT_EQ(spans(text, true),
              QStringLiteral("a ") + QChar(0xD800) + QStringLiteral(" /P | https://x.ru/L/https://x.ru |  ")
                  + QChar(0xDC00) + QStringLiteral("b/P"));

    // A megabyte of unclosed brackets and single markers is one plain run.
    const QString hostile = QStringLiteral("[[*~ [a](").repeated(110'000);
    const std::vector<MarkupRun> runs = veskFormattedSpans(hostile, true, {true, true}, JsonValue());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, hostile);
}

} // namespace
