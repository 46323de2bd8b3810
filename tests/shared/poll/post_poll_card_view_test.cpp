#include "shared/navigation/tolvane_navigator.h"
#include "shared/poll/post_poll_card_state.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/shared/poll/scripted_poll_host.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kCardPage = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 480; height: 800
    color: TolvaneTheme.bg
    property alias card: card
    property alias navigator: nav
    property alias pollHost: card.host
    property alias poll: card.poll
    TolvaneNavigator { id: nav; initialUrl: "qrc:/poll_pages/EmptyPage.qml" }
    PostPollCard { id: card; objectName: "card"; x: 20; y: 20; width: 440; navigator: nav }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)";

void typeText(QWindow* window, const QString& text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

using test::snapshot;

class PostPollCardViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No transitions to wait for: the dialog's answer still comes after it has closed.
        UiServices::forEngine(&harness.engine())->theme().setReduceMotion(true);
        ASSERT_TRUE(harness.loadText(kCardPage)) << harness.errors().toStdString();
        harness.root()->setProperty("pollHost", QVariant::fromValue<QObject*>(&host));
    }
    void show(const char* json) { harness.root()->setProperty("poll", QVariant::fromValue(snapshot(json))); }
    [[nodiscard]] bool visible(const char* name) const
    {
        QQuickItem* item = harness.findItem(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    [[nodiscard]] QString text(const char* name) const
    {
        QQuickItem* item = harness.findItem(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }

    test::QmlHarness harness{QSize(480, 800)};
    test::ScriptedPollHost host;
};

TEST_F(PostPollCardViewTest, ATapOnAnOptionVotesAndTheAnswerRedrawsTheRows)
{
    show(R"({"id": 5, "question": "Чай или кофе?", "total_votes": 0, "is_anonymous": false,
             "options": [{"id": 1, "text": "Чай", "votes": 0}, {"id": 2, "text": "Кофе", "votes": 0}]})");
    EXPECT_EQ(text("post-poll-question"), QStringLiteral("Чай или кофе?"));
    EXPECT_EQ(text("post-poll-mode"), QStringLiteral("Выберите один вариант"));
    EXPECT_EQ(text("post-poll-option-0-percent"), QStringLiteral("0%"));
    EXPECT_EQ(harness.findItem(QStringLiteral("post-poll-option-0-bar"))->width(), 0);
    EXPECT_EQ(text("post-poll-total"), QStringLiteral("0 голосов"));
    EXPECT_EQ(text("post-poll-visibility"), QStringLiteral("Открытый"));
    EXPECT_FALSE(visible("post-poll-vote"));
    EXPECT_FALSE(visible("post-poll-suggest"));
    EXPECT_FALSE(visible("post-poll-revoke"));

    QQuickItem* second = harness.findItem(QStringLiteral("post-poll-option-1"));
    ASSERT_TRUE(harness.click(second));
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].optionIds, QList<qint64>{2});
    EXPECT_FALSE(second->isEnabled());
    ASSERT_TRUE(harness.click(QStringLiteral("post-poll-option-0")));
    EXPECT_EQ(host.calls.size(), 1);

    host.calls[0].answer.complete(snapshot(R"({"id": 5, "question": "Чай или кофе?", "total_votes": 1,
        "options": [{"id": 1, "text": "Чай", "votes": 0}, {"id": 2, "text": "Кофе", "votes": 3, "selected": true}]})"));
    // The same row items, redrawn.
    EXPECT_EQ(harness.findItem(QStringLiteral("post-poll-option-1")), second);
    EXPECT_TRUE(second->isEnabled());
    EXPECT_EQ(text("post-poll-option-1-percent"), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(harness.findItem(QStringLiteral("post-poll-option-1-bar"))->width(), second->width());
    EXPECT_EQ(text("post-poll-total"), QStringLiteral("1 голос"));
    EXPECT_TRUE(visible("post-poll-revoke"));
    EXPECT_EQ(text("post-poll-visibility"), QStringLiteral("Анонимный"));
}

TEST_F(PostPollCardViewTest, MultipleChoiceVotesFromItsButtonAndAClosedPollHasNone)
{
    show(R"({"id": "m", "question": "Что взять?", "allows_multiple": true, "can_close": true,
             "options": [{"id": 1, "text": "Чай"}, {"id": 2, "text": "Кофе"}]})");
    QQuickItem* vote = harness.findItem(QStringLiteral("post-poll-vote"));
    ASSERT_NE(vote, nullptr);
    EXPECT_TRUE(vote->isVisible());
    EXPECT_FALSE(vote->isEnabled());
    EXPECT_TRUE(visible("post-poll-close"));
    EXPECT_FALSE(visible("post-poll-revoke"));
    ASSERT_TRUE(harness.click(QStringLiteral("post-poll-option-1")));
    EXPECT_TRUE(vote->isEnabled());
    EXPECT_TRUE(visible("post-poll-revoke"));
    EXPECT_TRUE(host.calls.isEmpty());
    // The two buttons share one run, 6 apart, once the run has been laid out
    // again at the next polish.
    QQuickItem* revoke = harness.findItem(QStringLiteral("post-poll-revoke"));
    QQuickItem* close = harness.findItem(QStringLiteral("post-poll-close"));
    const auto gap = [&] { return close->mapToScene(QPointF()).x() - revoke->mapToScene(QPointF(revoke->width(), 0)).x(); };
    EXPECT_TRUE(test::waitUntil([&] { return qFuzzyCompare(gap(), 6.0); }));
    EXPECT_DOUBLE_EQ(close->mapToScene(QPointF()).x() - revoke->mapToScene(QPointF(revoke->width(), 0)).x(), 6);
    EXPECT_DOUBLE_EQ(close->mapToScene(QPointF()).y(), revoke->mapToScene(QPointF()).y());
    ASSERT_TRUE(harness.click(vote));
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].optionIds, QList<qint64>{2});
    EXPECT_TRUE(vote->property("busy").toBool());
    EXPECT_FALSE(harness.findItem(QStringLiteral("post-poll-close"))->isEnabled());

    host.calls[0].answer.complete(snapshot(R"({"id": "m", "question": "Что взять?", "allows_multiple": true,
        "is_closed": true, "options": [{"id": 1, "text": "Чай"}, {"id": 2, "text": "Кофе", "selected": true}]})"));
    EXPECT_EQ(text("post-poll-mode"), QStringLiteral("Опрос завершён"));
    for (const char* button : {"post-poll-vote", "post-poll-suggest", "post-poll-revoke", "post-poll-close"}) {
        EXPECT_FALSE(visible(button)) << button;
    }
    EXPECT_FALSE(harness.findItem(QStringLiteral("post-poll-option-0"))->isEnabled());
}

TEST_F(PostPollCardViewTest, TheSuggestionDialogTakesAtMost180CharactersAndSendsTheTrimmedText)
{
    show(R"({"id": 3, "question": "Где встретимся?", "allow_suggestions": true,
             "options": [{"id": 1, "text": "В парке"}]})");
    ASSERT_TRUE(harness.click(QStringLiteral("post-poll-suggest")));
    ASSERT_TRUE(test::waitUntil([&] { return visible("post-poll-suggestion-field"); }));
    QQuickItem* field = harness.findItem(QStringLiteral("post-poll-suggestion-field"));
    ASSERT_TRUE(test::waitUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Ваш вариант"));
    typeText(harness.window(), QString(200, u'я'));
    EXPECT_EQ(field->property("text").toString().size(), 180);
    field->setProperty("text", QStringLiteral("  У фонтана  "));
    ASSERT_TRUE(harness.click(QStringLiteral("post-poll-suggestion-add")));
    ASSERT_TRUE(test::waitUntil([&] { return !host.calls.isEmpty(); }));
    EXPECT_EQ(host.calls[0].operation, QStringLiteral("suggest"));
    EXPECT_EQ(host.calls[0].text, QStringLiteral("У фонтана"));
    EXPECT_FALSE(visible("post-poll-suggestion-field"));
    host.calls[0].answer.complete(std::nullopt);

    // Cancelled: nothing is sent.
    ASSERT_TRUE(harness.click(QStringLiteral("post-poll-suggest")));
    ASSERT_TRUE(test::waitUntil([&] { return visible("post-poll-suggestion-cancel"); }));
    typeText(harness.window(), QStringLiteral("Лес"));
    ASSERT_TRUE(harness.click(QStringLiteral("post-poll-suggestion-cancel")));
    ASSERT_TRUE(test::waitUntil([&] { return !visible("post-poll-suggestion-field"); }));
    QTest::qWait(50);
    EXPECT_EQ(host.calls.size(), 1);
}

} // namespace
} // namespace vesk
