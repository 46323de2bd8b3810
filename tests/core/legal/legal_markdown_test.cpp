#include "core/legal/legal_markdown.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace vesk {

void PrintTo(const LegalMarkdownBlock& block, std::ostream* out)
{
    *out << "{kind " << int(block.kind) << ", level " << block.level << ", \"" << block.text.toStdString()
         << "\", marker \"" << block.marker.toStdString() << "\", header " << block.header.join(u'|').toStdString()
         << ", rows " << block.rows.size() << "}";
}

namespace {

using K = LegalBlockKind;

LegalMarkdownBlock block(K kind, const char* text, int level = 0, const char* marker = "")
{
    LegalMarkdownBlock b;
    b.kind = kind;
    b.text = QString::fromUtf8(text);
    b.level = level;
    b.marker = QString::fromUtf8(marker);
    return b;
}

LegalMarkdownBlock table(QStringList header, QList<QStringList> rows)
{
    LegalMarkdownBlock b;
    b.kind = K::table;
    b.header = std::move(header);
    b.rows = std::move(rows);
    return b;
}

struct BlockCase {
    const char* name;
    const char* markdown;
    std::vector<LegalMarkdownBlock> blocks;
};

class LegalMarkdownBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(LegalMarkdownBlocks, ParseAsWritten)
{
    EXPECT_EQ(parseLegalMarkdown(QString::fromUtf8(GetParam().markdown)), GetParam().blocks);
}

const QStringList kTwo{QStringLiteral("A"), QStringLiteral("B")};

INSTANTIATE_TEST_SUITE_P(
    Edges, LegalMarkdownBlocks,
    ::testing::Values(
        BlockCase{"empty", "", {}},
        BlockCase{"blank lines only", " \n\t\n", {}},
        BlockCase{"headings", "# Один\n###### Шесть\n##  Два  ",
                  {block(K::heading, "Один", 1), block(K::heading, "Шесть", 6), block(K::heading, "Два", 2)}},
        BlockCase{"no blank after hashes", "#Один", {block(K::paragraph, "#Один")}},
        BlockCase{"seven hashes", "####### Семь", {block(K::paragraph, "####### Семь")}},
        BlockCase{"numbered with parenthesis", "1) Первый\n12. Второй",
                  {block(K::listItem, "Первый", 0, "1."), block(K::listItem, "Второй", 0, "12.")}},
        BlockCase{"indented bullet is its own item", "- Верх\n    * Вложенный\n+ Ещё",
                  {block(K::listItem, "Верх", 0, "•"), block(K::listItem, "Вложенный", 0, "•"),
                   block(K::listItem, "Ещё", 0, "•")}},
        BlockCase{"rule under paragraph text joins it", "Текст\n---", {block(K::paragraph, "Текст ---")}},
        BlockCase{"rule after a blank line", "Текст\n\n---\n___\n***",
                  {block(K::paragraph, "Текст"), block(K::rule, ""), block(K::rule, ""), block(K::rule, "")}},
        BlockCase{"table ends at a short row", "| A | B |\n|---|:---:|\n| 1 | 2 |\n| 3 |",
                  {table(kTwo, {{QStringLiteral("1"), QStringLiteral("2")}}), block(K::paragraph, "| 3 |")}},
        BlockCase{"table without outer bars", "A|B\n---|---\n1|2\n\nпосле",
                  {table(kTwo, {{QStringLiteral("1"), QStringLiteral("2")}}), block(K::paragraph, "после")}},
        BlockCase{"one-cell header is no table", "| A |\n| --- |", {block(K::paragraph, "| A | | --- |")}},
        BlockCase{"separator needs three dashes", "| A | B |\n| -- | -- |",
                  {block(K::paragraph, "| A | B | | -- | -- |")}},
        BlockCase{"paragraph stops before a table", "Вступление\n| A | B |\n| --- | --- |",
                  {block(K::paragraph, "Вступление"), table(kTwo, {})}},
        BlockCase{"unclosed fence makes the rest code", "До\n```js\n# не заголовок\n  - не пункт\n",
                  {block(K::paragraph, "До"), block(K::code, "# не заголовок\n  - не пункт\n")}},
        BlockCase{"closed fence", "```\nx = 1\n   ```\nПосле",
                  {block(K::code, "x = 1"), block(K::paragraph, "После")}},
        BlockCase{"quote lines join", "> Первая\n  >   вторая\n>>> третья\nдальше",
                  {block(K::quote, "Первая вторая >> третья"), block(K::paragraph, "дальше")}},
        BlockCase{"paragraph lines join trimmed", "  один  \n  два\n# Заголовок",
                  {block(K::paragraph, "один два"), block(K::heading, "Заголовок", 1)}},
        BlockCase{"paragraph stops at list, quote and fence", "a\n- b\nc\n> d\ne\n```",
                  {block(K::paragraph, "a"), block(K::listItem, "b", 0, "•"), block(K::paragraph, "c"),
                   block(K::quote, "d"), block(K::paragraph, "e"), block(K::code, "")}},
        BlockCase{"a lone marker is text", "-\n1.\n>", {block(K::paragraph, "- 1."), block(K::quote, "")}},
        BlockCase{"no-break space and BOM are blanks", "\xEF\xBB\xBF#\xC2\xA0Заголовок",
                  {block(K::heading, "Заголовок", 1)}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(LegalMarkdown, CarriageReturnLineEndsParseAsLineFeeds)
{
    const char* text = "# Заголовок\n\nАбзац\nпродолжение\n| A | B |\n|---|---|\n| 1 | 2 |\n```\nкод\n```\n> цитата";
    QString crlf = QString::fromUtf8(text);
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(parseLegalMarkdown(crlf), parseLegalMarkdown(QString::fromUtf8(text)));
    EXPECT_EQ(parseLegalMarkdown(crlf).size(), 5u);
}

TEST(LegalMarkdown, TableCellsAndStarts)
{
    EXPECT_EQ(tableCells(u"  | a |  b | "), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(tableCells(u"a || b"), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(tableCells(u"no bars"), QStringList());
    EXPECT_EQ(tableCells(u"|"), QStringList{QString()});
    const QStringList lines{QStringLiteral("| A | B |"), QStringLiteral("| :--- | - - - : |")};
    EXPECT_TRUE(isTableStart(lines, 0));
    EXPECT_FALSE(isTableStart(lines, 1));
    EXPECT_FALSE(isTableStart(lines, -1));
    EXPECT_FALSE(isTableStart({QStringLiteral("| A | B |"), QStringLiteral("| ::--- | --- |")}, 0));
}

using I = LegalInlineKind;

LegalInlineRun run(I kind, const char* text, const char* target = "", bool allowed = false)
{
    return {.kind = kind, .text = QString::fromUtf8(text), .target = QString::fromUtf8(target), .allowed = allowed};
}

struct InlineCase {
    const char* text;
    std::vector<LegalInlineRun> runs;
};

TEST(LegalMarkdown, InlineRuns)
{
    const InlineCase cases[] = {
        {"Читайте [правила](https://vesk.example/rules) и **важное** с `кодом`.",
         {run(I::plain, "Читайте "), run(I::link, "правила", "https://vesk.example/rules", true), run(I::plain, " и "),
          run(I::bold, "важное"), run(I::plain, " с "), run(I::code, "кодом"), run(I::plain, ".")}},
        {"[http](http://vesk.example/)", {run(I::plain, "[http](http://vesk.example/)")}},
        {"[local](https://127.0.0.1/a) [mdns](https://x.local/) [port](https://vesk.example:8443/)",
         {run(I::link, "local", "https://127.0.0.1/a"), run(I::plain, " "), run(I::link, "mdns", "https://x.local/"),
          run(I::plain, " "), run(I::link, "port", "https://vesk.example:8443/")}},
        {"[HTTPS](HTTPS://vesk.example/)", {run(I::plain, "[HTTPS](HTTPS://vesk.example/)")}},
        {"**a*b** ``", {run(I::plain, "**a*b** ``")}},
        {"**[x](https://a.example/)**", {run(I::bold, "[x](https://a.example/)")}},
        {"[a [b](https://a.example/)", {run(I::link, "a [b", "https://a.example/", true)}},
        {"[]() [x](https://) [y](https://a b)", {run(I::plain, "[]() [x](https://) [y](https://a b)")}},
        {"[ctl](https://a.example/\x01x)", {run(I::link, "ctl", "https://a.example/\x01x", false)}},
    };
    for (const InlineCase& c : cases) {
        EXPECT_EQ(parseLegalInline(QString::fromUtf8(c.text)), c.runs) << c.text;
    }
}

// The scanner takes exactly the matches of the one three-way pattern.
TEST(LegalMarkdown, InlineScannerAgreesWithThePattern)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\[([^\]]+)\]\((https://[^\s)]+)\)|\*\*([^*]+)\*\*|`([^`]+)`)"));
    const char* texts[] = {
        "[[[a](https://b.example/)", "***x** **", "`a``b`", "[a]](https://b.example/) `[x](https://c.example/)`",
        "**a** [b](https://c.example/d(e)) f`", "[x]\n(https://a.example/)", "[\n](https://a.example/)**\n**",
        "*** ** * `` ` [] [ ] ( )", "plain text only",
    };
    for (const char* raw : texts) {
        const QString text = QString::fromUtf8(raw);
        QStringList expected;
        qsizetype last = 0;
        auto it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() > last) {
                expected.append(QStringLiteral("plain:") + text.mid(last, m.capturedStart() - last));
            }
            if (m.capturedLength(1) > 0) {
                expected.append(QStringLiteral("link:") + m.captured(1) + u'>' + m.captured(2));
            } else if (m.capturedLength(3) > 0) {
                expected.append(QStringLiteral("bold:") + m.captured(3));
            } else {
                expected.append(QStringLiteral("code:") + m.captured(4));
            }
            last = m.capturedEnd();
        }
        if (last < text.size()) {
            expected.append(QStringLiteral("plain:") + text.mid(last));
        }
        QStringList actual;
        for (const LegalInlineRun& r : parseLegalInline(text)) {
            const char* kinds[] = {"plain:", "link:", "bold:", "code:"};
            actual.append(QLatin1String(kinds[int(r.kind)]) + r.text + (r.kind == I::link ? u'>' + r.target : QString()));
        }
        EXPECT_EQ(actual, expected) << raw;
    }
}

TEST(LegalMarkdown, AllowedLinksArePublicHttpsPages)
{
    EXPECT_TRUE(isAllowedLegalLink(u"  https://vesk.example/legal?x=1  "));
    EXPECT_TRUE(isAllowedLegalLink(u"HTTPS://vesk.example/"));
    for (QStringView bad : {u"http://vesk.example/", u"https://localhost/", u"https://a.internal/",
                            u"https://[::1]/", u"https://user@vesk.example/", u"https://vesk.example:444/",
                            u"mailto:a@vesk.example", u"https://vesk.example/%zz", u"not a link"}) {
        EXPECT_FALSE(isAllowedLegalLink(bad)) << bad.toString().toStdString();
    }
}

TEST(LegalMarkdown, HostileBodiesStayLinear)
{
    // Each would take minutes through a backtracking pattern or a nested
    // reader; here every line is consumed once.
    const QString quotes = QString(200'000, u'>') + QStringLiteral(" глубоко");
    const auto quoteBlocks = parseLegalMarkdown(quotes);
    ASSERT_EQ(quoteBlocks.size(), 1u);
    EXPECT_EQ(quoteBlocks[0].kind, K::quote);

    QString wide = QStringLiteral("|") + QStringLiteral("h|").repeated(10'000) + u'\n' + QStringLiteral("|")
        + QStringLiteral("---|").repeated(10'000) + u'\n' + QStringLiteral("|") + QStringLiteral("c|").repeated(10'000);
    const auto wideBlocks = parseLegalMarkdown(wide);
    ASSERT_EQ(wideBlocks.size(), 1u);
    EXPECT_EQ(wideBlocks[0].header.size(), 10'000);
    EXPECT_EQ(wideBlocks[0].rows.size(), 1);

    const QString storm = QString(500'000, u'|') + u'\n' + QString(500'000, u'[') + QString(10, u'*');
    EXPECT_EQ(parseLegalMarkdown(storm).size(), 1u);
    const auto openers = parseLegalInline(QString(1'000'000, u'[') + QStringLiteral("](https://a.example/)"));
    ASSERT_EQ(openers.size(), 1u);
    EXPECT_EQ(openers[0].kind, I::link);
    EXPECT_EQ(openers[0].text.size(), 999'999);
}

} // namespace
} // namespace vesk
