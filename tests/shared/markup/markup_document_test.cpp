#include "shared/markup/markup_document.h"

#include "core/json/json_value.h"

#include <QFontInfo>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace vesk;
using text::MarkupStyle;

namespace {

const QColor kInk(0x11, 0x12, 0x13);
const QColor kAccent(0x52, 0x62, 0xF5);
const QColor kSoft(0xEE, 0xEF, 0xF0);

MarkupLook look()
{
    MarkupLook base;
    base.font = QFont(QStringLiteral("DejaVu Sans"));
    base.font.setPixelSize(14);
    base.color = kInk;
    base.accent = kAccent;
    base.codeBackground = kSoft;
    return base;
}

// How each kind of run is drawn, on a plain line and on a quote line.
TEST(MarkupDocumentLook, CodeAndLinksTakeTheBaseColourInAQuote)
{
    const struct {
        const char* name;
        text::MarkupStyles style;
        bool quote;
        QColor foreground;
        bool background; // the soft surface behind it
        bool underline;
        int weight;
    } rows[] = {
        {"plain", {}, false, kInk, false, false, 400},
        {"bold", MarkupStyle::Bold, false, kInk, false, false, 700},
        {"code", MarkupStyle::Code, false, kAccent, true, false, 400},
        {"code in a quote", MarkupStyle::Code, true, kInk, false, false, 400},
        {"link", MarkupStyle::Link, false, kAccent, false, true, 400},
        {"link in a quote", MarkupStyle::Link, true, kInk, false, true, 400},
    };
    for (const auto& row : rows) {
        text::MarkupRun run;
        run.text = QStringLiteral("x");
        run.style = row.style;
        run.quoteContext = row.quote;
        const QTextCharFormat format = styledRun(run, look(), QString()).format;
        EXPECT_EQ(format.foreground().color(), row.foreground) << row.name;
        EXPECT_EQ(format.hasProperty(QTextFormat::BackgroundBrush), row.background) << row.name;
        if (row.background) {
            EXPECT_EQ(format.background().color(), kSoft) << row.name;
        }
        EXPECT_EQ(format.fontUnderline(), row.underline) << row.name;
        if (row.underline) {
            EXPECT_EQ(format.underlineColor(), row.foreground) << row.name;
        }
        EXPECT_EQ(format.fontWeight(), row.weight) << row.name;
        EXPECT_FALSE(format.isAnchor()) << row.name;
    }
}

TEST(MarkupDocumentLook, StrikeItalicAndCodeFontsAndAnchors)
{
    text::MarkupRun run;
    run.text = QStringLiteral("x");
    run.style = MarkupStyle::Strike;
    EXPECT_TRUE(styledRun(run, look(), QString()).format.fontStrikeOut());
    run.style = MarkupStyle::Italic;
    EXPECT_TRUE(styledRun(run, look(), QString()).format.fontItalic());
    run.style = MarkupStyle::Code;
    const QTextCharFormat code = styledRun(run, look(), QString()).format;
    ASSERT_FALSE(code.fontFamilies().toStringList().isEmpty());
    EXPECT_EQ(code.fontFamilies().toStringList().front(), QStringLiteral("monospace"));
    EXPECT_TRUE(code.fontFixedPitch());
    // The generic name has to land on a real fixed-pitch face.
    EXPECT_TRUE(QFontInfo(code.font()).fixedPitch()) << QFontInfo(code.font()).family().toStdString();

    run.style = MarkupStyle::Link;
    const QTextCharFormat link = styledRun(run, look(), markupAnchor(3)).format;
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(markupAnchorIndex(link.anchorHref()), 3);
}

TEST(MarkupDocumentAnchors, OnlyOurIndexesRead)
{
    const struct {
        const char* anchor;
        qsizetype index;
    } rows[] = {
        {"vesk-span:0", 0}, {"vesk-span:17", 17}, {"vesk-span:-1", -1}, {"vesk-span:", -1},
        {"vesk-span:1x", -1}, {"https://vesk.ru", -1}, {"vesk-more", -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(markupAnchorIndex(QString::fromLatin1(row.anchor)), row.index) << row.anchor;
    }
}

TEST(MarkupDocumentWrite, RunsStayCharactersNeverMarkup)
{
    QTextDocument document;
    const QString html = QStringLiteral("<b>жирный</b> <img src=\"https://media.vesk.test/x.png\"> &amp;");
    writeRuns(document, {{html, look().baseFormat()}, {QStringLiteral("\nвторая"), look().baseFormat()}}, look());
    EXPECT_EQ(document.toPlainText(), html + QStringLiteral("\nвторая"));
    EXPECT_EQ(document.blockCount(), 2);
    document.setTextWidth(1000);
    EXPECT_EQ(lineCount(document), 2);
}

TEST(MarkupDocumentPayload, QmlValuesBecomeJson)
{
    const QVariantList payload{QVariantMap{{QStringLiteral("entity_id"), 42},
                                           {QStringLiteral("handle"), QStringLiteral("news")},
                                           {QStringLiteral("start"), 1.5},
                                           {QStringLiteral("verified"), true}},
                               QStringLiteral("junk")};
    const JsonValue json = jsonFromVariant(payload);
    ASSERT_TRUE(json.isArray());
    ASSERT_EQ(json.toArray().size(), 2);
    const JsonObject entry = json.toArray().at(0).toObject();
    EXPECT_EQ(entry.value(u"entity_id").toInt(), 42);
    EXPECT_EQ(entry.value(u"handle").toString(), QStringLiteral("news"));
    EXPECT_DOUBLE_EQ(entry.value(u"start").toDouble(), 1.5);
    EXPECT_TRUE(entry.value(u"verified").toBool());
    EXPECT_EQ(json.toArray().at(1).toString(), QStringLiteral("junk"));
    EXPECT_TRUE(jsonFromVariant(QVariant()).isNull());
}

} // namespace
