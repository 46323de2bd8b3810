#include "shared/description/expandable_description_state.h"

#include "core/text/grapheme.h"

#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The description's forms on a plain document, 300 px wide, DejaVu Sans 14 px.
class DescriptionForms : public ::testing::Test {
protected:
    DescriptionForms()
    {
        state.setFontFamily(QStringLiteral("DejaVu Sans"));
        state.setPixelSize(14);
        state.setAvailableWidth(300);
        state.setDocument(&document);
    }

    [[nodiscard]] QTextCharFormat formatAt(int position)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    QTextDocument document;
    ExpandableDescriptionState state;
};

TEST_F(DescriptionForms, CountsDecideTheControl)
{
    const struct {
        int maxCharacters;
        int maxWords;
        const char16_t* text;
        const char16_t* shown;
    } rows[] = {
        {10, 100, u"0123456789", u"0123456789"},
        {10, 100, u"01234567890", u"01234567890... Показать ещё"},
        {100, 3, u"раз два три", u"раз два три"},
        {100, 3, u"раз два три четыре", u"раз два три четыре... Показать ещё"},
        {100, 3, u"  раз \r\n два\rтри  ", u"раз \n два\nтри"},
    };
    for (const auto& row : rows) {
        state.setMaxCharacters(row.maxCharacters);
        state.setMaxWords(row.maxWords);
        state.setText(QString::fromUtf16(row.text));
        EXPECT_EQ(state.shownText(), QString::fromUtf16(row.shown)) << state.shownText().toStdString();
    }
}

TEST_F(DescriptionForms, CutsAtTheLastSpaceFromTwentyFiveElseHard)
{
    state.setMaxWords(1000);
    state.setMaxCharacters(30);
    const QString early = QStringLiteral("aaaa ") + QString(40, u'b');
    state.setText(early);
    EXPECT_EQ(state.shownText(), early.left(30) + QStringLiteral("... Показать ещё"));
    const QString late = QString(26, u'a') + u' ' + QString(20, u'b');
    state.setText(late);
    EXPECT_EQ(state.shownText(), QString(26, u'a') + QStringLiteral("... Показать ещё"));
}

TEST_F(DescriptionForms, HardCutNeverSplitsAGlyph)
{
    state.setMaxWords(1000);
    state.setMaxCharacters(24);
    for (const QString& glyph : {QStringLiteral("😀"), QStringLiteral("👨‍👩‍👧‍👦"), QStringLiteral("🇷🇺")}) {
        state.setText(QString(22, u'a') + glyph + glyph + QStringLiteral("хвост"));
        const QString shown = state.shownText();
        const QString cut = shown.left(shown.indexOf(QStringLiteral("...")));
        EXPECT_EQ(text::graphemeBoundaryAtOrBefore(state.text(), cut.size()), cut.size()) << cut.toStdString();
        EXPECT_TRUE(cut.startsWith(QString(22, u'a')));
    }
}

TEST_F(DescriptionForms, EllipsisLabelIsTheEllipsisInWeightEightHundred)
{
    state.setMaxCharacters(10);
    state.setMoreLabel(QStringLiteral("…"));
    state.setText(QStringLiteral("0123456789 abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(state.shownText(), QStringLiteral("0123456789 abcdefghijklm …"));
    ASSERT_GE(state.controlStart(), 0);
    const QTextCharFormat label = formatAt(state.controlStart());
    EXPECT_EQ(label.fontWeight(), 800);
    EXPECT_EQ(label.property(QTextFormat::FontPixelSize).toInt(), 17);
    EXPECT_EQ(label.anchorHref(), ExpandableDescriptionState::kMoreAnchor);
}

TEST_F(DescriptionForms, MeasuredLineShowsNoControlWhenItFits)
{
    state.setClampLines(true);
    state.setText(QStringLiteral("Короткий текст"));
    EXPECT_EQ(state.shownText(), QStringLiteral("Короткий текст"));
    EXPECT_FALSE(state.sideLabelVisible());

    // A line feed, a title or alwaysExpandable make even a short text expandable.
    state.setText(QStringLiteral("одна\nдве"));
    EXPECT_TRUE(state.sideLabelVisible());
    EXPECT_EQ(state.shownText(), QStringLiteral("одна две"));
    state.setExpanded(true);
    EXPECT_EQ(state.shownText(), QStringLiteral("одна\nдве Свернуть"));
    state.setExpanded(false);

    state.setText(QStringLiteral("текст"));
    state.setTitle(QStringLiteral("Тема"));
    EXPECT_TRUE(state.sideLabelVisible());
    EXPECT_EQ(state.shownText(), QStringLiteral("Тема текст"));
    // Beside the label a text that overflows ends in an ellipsis.
    state.setText(QStringLiteral("Короткий текст, но с заголовком уже длинный"));
    EXPECT_TRUE(state.shownText().endsWith(QStringLiteral("…")));
    EXPECT_EQ(state.shownLineCount(), 1);
    state.setTitle(QString());
    state.setAlwaysExpandable(true);
    EXPECT_TRUE(state.sideLabelVisible());
}

TEST_F(DescriptionForms, InlineEllipsisKeepsGraphemesAndDropsTrailingBlanks)
{
    state.setClampLines(true);
    state.setMoreLabel(QStringLiteral("…"));
    state.setText(QStringLiteral("👨‍👩‍👧‍👦 ").repeated(40));
    const QString shown = state.shownText();
    ASSERT_TRUE(shown.endsWith(QStringLiteral(" …")));
    const QString kept = shown.chopped(2);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_FALSE(kept.endsWith(u' '));
    EXPECT_TRUE(state.text().startsWith(kept));
    EXPECT_EQ(text::graphemeBoundaryAtOrBefore(state.text(), kept.size()), kept.size());
    EXPECT_EQ(state.shownLineCount(), 1);
    EXPECT_EQ(formatAt(int(shown.size()) - 1).anchorHref(), ExpandableDescriptionState::kMoreAnchor);
}

TEST_F(DescriptionForms, MegabyteCaptionCollapsesInBothMeasuredForms)
{
    const QString huge = QStringLiteral("слово 😀 https://vesk.ru/a ").repeated(40'000);
    ASSERT_GT(huge.size(), 1'000'000);
    state.setClampLines(true);
    state.setMaxLines(2);
    for (const QString& label : {QStringLiteral("…"), QStringLiteral("Показать ещё")}) {
        state.setMoreLabel(label);
        state.setText(huge);
        const QString shown = state.shownText();
        ASSERT_TRUE(shown.endsWith(u'…')) << label.toStdString();
        const QString kept = shown.chopped(label == QStringLiteral("…") ? 2 : 1);
        EXPECT_TRUE(huge.startsWith(kept));
        EXPECT_GT(kept.size(), 20);
        EXPECT_EQ(state.shownLineCount(), 2);
        EXPECT_EQ(state.sideLabelVisible(), label != QStringLiteral("…"));
    }
}

TEST_F(DescriptionForms, MaxLinesIsClampedAndOnlyOneFlattens)
{
    state.setClampLines(true);
    state.setMoreLabel(QStringLiteral("…"));
    state.setText(QStringLiteral("слово ").repeated(200));
    state.setMaxLines(5);
    EXPECT_EQ(state.shownLineCount(), 3);
    state.setMaxLines(0);
    EXPECT_EQ(state.shownLineCount(), 1);
    state.setText(QStringLiteral("одна\nдве"));
    EXPECT_EQ(state.shownText(), QStringLiteral("одна …"));
    state.setMaxLines(1);
    EXPECT_EQ(state.shownText(), QStringLiteral("одна две …"));
}

TEST_F(DescriptionForms, MoreTapKeepsItCollapsed)
{
    state.setMaxCharacters(5);
    state.setText(QStringLiteral("длинный текст"));
    state.setMoreTaps(true);
    QSignalSpy taps(&state, &ExpandableDescriptionState::moreTap);
    EXPECT_TRUE(state.activate(ExpandableDescriptionState::kMoreAnchor));
    EXPECT_EQ(taps.size(), 1);
    EXPECT_FALSE(state.expanded());
    state.setMoreTaps(false);
    EXPECT_TRUE(state.activate(ExpandableDescriptionState::kMoreAnchor));
    EXPECT_TRUE(state.expanded());
    EXPECT_TRUE(state.shownText().endsWith(QStringLiteral(" Свернуть")));
    EXPECT_TRUE(state.activate(ExpandableDescriptionState::kCollapseAnchor));
    EXPECT_FALSE(state.expanded());
}

TEST_F(DescriptionForms, AuthorOnlyWhileCollapsed)
{
    state.setClampLines(true);
    state.setAuthorName(QStringLiteral(" @вера "));
    state.setAuthorWithAt(true);
    state.setAuthorOnlyWhenCollapsed(true);
    state.setText(QStringLiteral("строка\nещё"));
    EXPECT_TRUE(state.shownText().startsWith(QStringLiteral("@вера строка")));
    EXPECT_EQ(formatAt(0).fontWeight(), 700);
    state.setExpanded(true);
    EXPECT_EQ(state.shownText(), QStringLiteral("строка\nещё Свернуть"));

    state.setText(QStringLiteral("   "));
    state.setAuthorName(QString());
    EXPECT_TRUE(state.empty());
    state.setAuthorName(QStringLiteral("Вера"));
    EXPECT_FALSE(state.empty());
    EXPECT_EQ(state.shownText(), QStringLiteral("@Вера "));
}

} // namespace
