#include "shared/kit/material_icons.h"
#include "shared/poll/post_poll_card_state.h"
#include "shared/testing/fake_ui_host.h"

#include "core/util/async/async_runtime.h"
#include "tests/shared/poll/scripted_poll_host.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vesk {
namespace {

using test::snapshot;

constexpr const char* kSingle = R"({
  "id": 7, "question": "Куда поедем?", "total_votes": 4,
  "options": [{"id": 1, "text": "Море", "votes": 3}, {"id": 2, "text": "Горы", "votes": 1}],
  "can_close": true, "allow_suggestions": true, "is_anonymous": false
})";

constexpr const char* kMultiple = R"({
  "id": "m", "question": "Что взять?", "allows_multiple": true, "total_votes": 0,
  "options": [{"id": 1, "text": "Чай"}, {"id": 2, "text": "Кофе"}, {"id": 3, "text": "Сок"}]
})";

class PostPollCardStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = std::make_unique<PostPollCardState>();
        state->setAsyncRuntime(&runtime);
        state->setHostObject(&host);
        state->setUiHost(&ui);
    }

    [[nodiscard]] QVariant field(int index, const char* key) const
    {
        return state->options().at(index).toMap().value(QString::fromLatin1(key));
    }

    AsyncRuntime runtime;
    test::ScriptedPollHost host;
    FakeUiHost ui;
    std::unique_ptr<PostPollCardState> state;
};

TEST_F(PostPollCardStateTest, AnOptionWithoutAPositiveIdIsNeverSelectable)
{
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple);
        state = std::make_unique<PostPollCardState>();
        state->setAsyncRuntime(&runtime);
        state->setHostObject(&host);
        JsonObject poll = snapshot(R"({"id": 1, "options": [
            {"id": 0, "selected": true}, {"id": -4, "selected": true}, {"id": "abc", "selected": true},
            {"id": [5], "selected": true}, {"id": "0x2", "selected": true}, {"id": 3, "selected": "true"}]})");
        poll.insert(QStringLiteral("allows_multiple"), multiple);
        state->setPoll(poll);
        EXPECT_EQ(state->selected(), QList<qint64>{2});
        for (int index : {0, 1, 2, 3}) {
            EXPECT_FALSE(field(index, "selected").toBool()) << index;
            state->tapOption(index);
        }
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_EQ(state->selected(), QList<qint64>{2});
        EXPECT_FALSE(state->busy());
    }
}

TEST_F(PostPollCardStateTest, OnlyTheBooleanTrueMakesAPollMultipleChoice)
{
    for (const char* allows : {R"("true")", "1", "null", "false"}) {
        SCOPED_TRACE(allows);
        host.calls.clear();
        state = std::make_unique<PostPollCardState>();
        state->setAsyncRuntime(&runtime);
        state->setHostObject(&host);
        const QByteArray text = QByteArray(R"({"id": 9, "options": [{"id": 4}], "allows_multiple": )") + allows + "}";
        state->setPoll(snapshot(text.constData()));
        EXPECT_FALSE(state->multiple());
        EXPECT_EQ(state->modeText(), QStringLiteral("Выберите один вариант"));
        EXPECT_FALSE(state->voteShown());
        EXPECT_EQ(field(0, "icon").toString(), QStringLiteral("radio_button_off_rounded"));
        state->tapOption(0);
        ASSERT_EQ(host.calls.size(), 1);
        EXPECT_EQ(host.calls[0].operation, QStringLiteral("vote"));
        EXPECT_EQ(host.calls[0].pollId, QStringLiteral("9"));
        EXPECT_EQ(host.calls[0].optionIds, QList<qint64>{4});
    }
}

TEST_F(PostPollCardStateTest, ASingleChoiceTapVotesAtOnceAndASecondTapWhileBusyDoesNothing)
{
    state->setPoll(snapshot(kSingle));
    state->tapOption(1);
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].pollId, QStringLiteral("7"));
    EXPECT_EQ(host.calls[0].optionIds, QList<qint64>{2});
    EXPECT_TRUE(state->busy());
    EXPECT_TRUE(field(0, "disabled").toBool());
    state->tapOption(0);
    state->revokeVote();
    state->closePoll();
    state->suggestOption();
    EXPECT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(ui.openRoutes().isEmpty());

    host.calls[0].answer.complete(snapshot(R"({"id": 7, "total_votes": 5, "options": [
        {"id": 1, "text": "Море", "votes": 3}, {"id": 2, "text": "Горы", "votes": 2, "selected": true}]})"));
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(state->selected(), QList<qint64>{2});
    EXPECT_EQ(field(1, "percentText").toString(), QStringLiteral("40%"));
    EXPECT_EQ(field(1, "icon").toString(), QStringLiteral("radio_button_checked_rounded"));
    EXPECT_EQ(state->totalText(), QStringLiteral("5 голосов"));
    EXPECT_FALSE(field(0, "disabled").toBool());
}

TEST_F(PostPollCardStateTest, MultipleChoiceTogglesLocallyUntilTheVote)
{
    state->setPoll(snapshot(kMultiple));
    EXPECT_EQ(state->modeText(), QStringLiteral("Можно выбрать несколько вариантов"));
    EXPECT_TRUE(state->voteShown());
    EXPECT_FALSE(state->voteEnabled());
    EXPECT_FALSE(state->revokeShown());
    state->voteSelected();
    EXPECT_TRUE(host.calls.isEmpty());

    state->tapOption(0);
    state->tapOption(2);
    state->tapOption(0);
    EXPECT_EQ(state->selected(), QList<qint64>{3});
    EXPECT_EQ(field(2, "icon").toString(), QStringLiteral("check_box_rounded"));
    EXPECT_EQ(field(0, "icon").toString(), QStringLiteral("check_box_outline_blank_rounded"));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(state->voteEnabled());
    // Shown before anything was sent.
    EXPECT_TRUE(state->revokeShown());
    EXPECT_FALSE(state->closeShown());

    state->tapOption(1);
    state->voteSelected();
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].optionIds, (QList<qint64>{3, 2}));
    EXPECT_FALSE(state->voteEnabled());
    state->tapOption(0);
    EXPECT_EQ(state->selected(), (QList<qint64>{3, 2}));
    host.calls[0].answer.complete(std::nullopt);
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(state->selected(), (QList<qint64>{3, 2}));
}

TEST_F(PostPollCardStateTest, EveryIconARowNamesIsDrawn)
{
    QSet<QString> icons;
    for (const char* multiple : {"true", "false"}) {
        const QByteArray text = QByteArray(R"({"id": 1, "options": [{"id": 1, "selected": true}, {"id": 2}],
                                              "allows_multiple": )") + multiple + "}";
        state->setPoll(snapshot(text.constData()));
        for (int index = 0; index < state->optionCount(); ++index) {
            icons.insert(field(index, "icon").toString());
        }
    }
    EXPECT_EQ(icons.size(), 4);
    for (const QString& icon : std::as_const(icons)) {
        EXPECT_TRUE(isKnownIcon(icon)) << icon.toStdString();
    }
}

TEST_F(PostPollCardStateTest, AClosedPollShowsDisabledRowsAndNoButtons)
{
    JsonObject poll = snapshot(kSingle);
    poll.insert(QStringLiteral("is_closed"), true);
    poll.insert(QStringLiteral("allows_multiple"), true);
    state->setPoll(poll);
    EXPECT_EQ(state->modeText(), QStringLiteral("Опрос завершён"));
    for (int index : {0, 1}) {
        EXPECT_TRUE(field(index, "disabled").toBool());
        state->tapOption(index);
    }
    EXPECT_TRUE(state->selected().isEmpty());
    EXPECT_FALSE(state->voteShown());
    EXPECT_FALSE(state->suggestShown());
    EXPECT_FALSE(state->revokeShown());
    EXPECT_FALSE(state->closeShown());
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(PostPollCardStateTest, SharesAreEmptyWithoutVotesAndFullAboveTheTotal)
{
    struct Case {
        const char* total;
        const char* votes;
        double share;
        const char* percent;
    };
    const Case cases[] = {
        {"0", "5", 0, "0%"},       {"-3", "2", 0, "0%"},          {"3", "1", 1.0 / 3, "33%"},
        {"3", "2", 2.0 / 3, "67%"}, {"4", "9", 1, "100%"},        {"8", "1", 0.125, "13%"},
        {"\"10\"", "\"5\"", 0.5, "50%"}, {"\"x\"", "5", 0, "0%"}, {"10", "-5", 0, "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.total) + " " + c.votes);
        const QByteArray text = QByteArray(R"({"id": 1, "total_votes": )") + c.total +
                                R"(, "options": [{"id": 1, "votes": )" + c.votes + "}]}";
        state->setPoll(snapshot(text.constData()));
        EXPECT_DOUBLE_EQ(field(0, "share").toDouble(), c.share);
        EXPECT_EQ(field(0, "percentText").toString(), QString::fromLatin1(c.percent));
    }
}

TEST_F(PostPollCardStateTest, AChangedSnapshotFromTheHostEndsTheOperationAndDropsItsAnswer)
{
    state->setPoll(snapshot(kSingle));
    const int generation = state->generation();
    state->tapOption(0);
    ASSERT_TRUE(state->busy());

    // Equal in content, another object: nothing resets.
    state->setPoll(snapshot(kSingle));
    EXPECT_TRUE(state->busy());
    EXPECT_EQ(state->generation(), generation);

    JsonObject changed = snapshot(kSingle);
    changed.insert(QStringLiteral("total_votes"), 6);
    state->setPoll(changed);
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(state->generation(), generation + 1);
    EXPECT_EQ(state->totalText(), QStringLiteral("6 голосов"));

    // The late answer belongs to the old generation.
    ASSERT_EQ(host.calls.size(), 1);
    host.calls[0].answer.complete(snapshot(R"({"id": 7, "total_votes": 99, "options": []})"));
    EXPECT_EQ(state->totalText(), QStringLiteral("6 голосов"));
    EXPECT_EQ(state->optionCount(), 2);
    EXPECT_FALSE(state->busy());

    // And a new operation may start at once.
    state->tapOption(1);
    ASSERT_EQ(host.calls.size(), 2);
    EXPECT_TRUE(state->busy());

    // A card that is gone before the answer is not touched.
    QPointer<PostPollCardState> gone(state.get());
    state.reset();
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(host.calls[1].answer.complete(snapshot(kSingle)));
}

TEST_F(PostPollCardStateTest, AnswersForAnotherPollFailuresAndNothingLeaveTheSnapshot)
{
    state->setPoll(snapshot(kSingle));
    auto finish = [&](auto complete) {
        state->closePoll();
        ASSERT_FALSE(host.calls.isEmpty());
        EXPECT_EQ(host.calls.last().operation, QStringLiteral("close"));
        EXPECT_TRUE(state->busy());
        complete(host.calls.last().answer);
        EXPECT_FALSE(state->busy());
        EXPECT_EQ(state->question(), QStringLiteral("Куда поедем?"));
        EXPECT_TRUE(state->closeShown());
    };
    finish([](auto& answer) { answer.complete(snapshot(R"({"id": 8, "question": "Чужой", "is_closed": true})")); });
    finish([](auto& answer) { answer.complete(snapshot(R"({"id": "7.0", "is_closed": true})")); });
    finish([](auto& answer) { answer.complete(std::nullopt); });
    finish([](auto& answer) { answer.fail(std::make_exception_ptr(std::runtime_error("network"))); });
    // The poll's own identity: applied.
    state->revokeVote();
    EXPECT_EQ(host.calls.last().operation, QStringLiteral("revoke"));
    host.calls.last().answer.complete(snapshot(R"({"id": 7, "question": "Куда поедем?", "is_closed": true})"));
    EXPECT_FALSE(state->closeShown());
    EXPECT_TRUE(state->closed());
}

TEST_F(PostPollCardStateTest, WithoutAHostAnOperationOnlyEndsBusy)
{
    state->setHostObject(nullptr);
    state->setPoll(snapshot(kSingle));
    state->tapOption(0);
    EXPECT_FALSE(state->busy());
    QObject notAHost;
    state->setHostObject(&notAHost);
    state->tapOption(0);
    EXPECT_FALSE(state->busy());
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(PostPollCardStateTest, ASuggestionIsTrimmedAndSentOnlyAfterTheDialogHasClosed)
{
    state->setPoll(snapshot(kSingle));
    state->suggestOption();
    ASSERT_EQ(ui.openRoutes().size(), 1);
    const RouteId dialog = ui.top();
    const RouteRequest* request = ui.request(dialog);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind, RouteKind::Dialog);
    EXPECT_EQ(request->url, PostPollCardState::suggestionDialogUrl());
    EXPECT_EQ(request->properties.value(QStringLiteral("maximumLength")).toInt(), 180);
    EXPECT_TRUE(host.calls.isEmpty());
    ui.answer(dialog, QStringLiteral("\u00A0 Пляж \n"));
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].operation, QStringLiteral("suggest"));
    EXPECT_EQ(host.calls[0].pollId, QStringLiteral("7"));
    EXPECT_EQ(host.calls[0].text, QStringLiteral("Пляж"));
    EXPECT_TRUE(state->busy());
}

TEST_F(PostPollCardStateTest, ABlankOrCancelledSuggestionSendsNothing)
{
    state->setPoll(snapshot(kSingle));
    for (const QVariant& answer : {QVariant(QStringLiteral("   \t\u3000")), QVariant(), QVariant(QString())}) {
        state->suggestOption();
        ASSERT_EQ(ui.openRoutes().size(), 1);
        ui.answer(ui.top(), answer);
        EXPECT_TRUE(ui.openRoutes().isEmpty());
    }
    // A new snapshot while the dialog is open: its answer is dropped.
    state->suggestOption();
    const RouteId dialog = ui.top();
    JsonObject changed = snapshot(kSingle);
    changed.insert(QStringLiteral("question"), QStringLiteral("Куда поедем летом?"));
    state->setPoll(changed);
    ui.answer(dialog, QStringLiteral("Лес"));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_FALSE(state->busy());
}

TEST_F(PostPollCardStateTest, TheTextsChosenByRules)
{
    struct Case {
        const char* json;
        const char* description;
        const char* total;
        const char* visibility;
    };
    const Case cases[] = {
        {R"({"total_votes": 21, "is_anonymous": false, "description": "  Подробно\n"})", "Подробно", "21 голос",
         "Открытый"},
        {R"({"total_votes": 22, "is_anonymous": "false", "description": " \t "})", "", "22 голоса", "Анонимный"},
        {R"({"total_votes": 112, "is_anonymous": 0})", "", "112 голосов", "Анонимный"},
        {R"({"total_votes": 3, "results_hidden": true, "is_anonymous": true})", "", "Результаты после завершения",
         "Анонимный"},
        {R"({"total_votes": 3, "results_hidden": "true"})", "", "3 голоса", "Анонимный"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        state->setPoll(snapshot(c.json));
        EXPECT_EQ(state->description(), QString::fromUtf8(c.description));
        EXPECT_EQ(state->totalText(), QString::fromUtf8(c.total));
        EXPECT_EQ(state->visibilityText(), QString::fromUtf8(c.visibility));
    }
}

TEST_F(PostPollCardStateTest, AnySnapshotReadsAsTheDefaultsWithoutCrashing)
{
    const char* snapshots[] = {
        R"({})",
        R"({"id": [1, 2], "question": {"a": 1}, "description": 5, "options": "x", "total_votes": "0x"})",
        R"({"id": {"x": []}, "options": [null, 1, [], {"id": {"a": 1}, "votes": [3], "text": [], "selected": 1}],
            "total_votes": 1e308, "allows_multiple": "yes", "is_closed": 1, "can_close": "true"})",
        R"({"options": [{"id": 99999999999999999999, "votes": -1e308, "selected": true}], "total_votes": -1e308})",
        R"({"options": [{"id": "0xFFFFFFFFFFFFFFFFFF", "votes": "9223372036854775807", "selected": true}],
            "total_votes": "-9223372036854775808"})",
    };
    for (const char* text : snapshots) {
        SCOPED_TRACE(text);
        state->setPoll(snapshot(text));
        EXPECT_FALSE(state->multiple());
        EXPECT_FALSE(state->closed());
        EXPECT_FALSE(state->closeShown());
        EXPECT_FALSE(state->suggestShown());
        EXPECT_EQ(state->visibilityText(), QStringLiteral("Анонимный"));
        const QVariantList rows = state->options();
        for (int i = 0; i < rows.size(); ++i) {
            const double share = rows[i].toMap().value(QStringLiteral("share")).toDouble();
            EXPECT_GE(share, 0);
            EXPECT_LE(share, 1);
            state->tapOption(i);
        }
        state->tapOption(-1);
        state->tapOption(1000);
        (void)state->question();
        (void)state->description();
        (void)state->totalText();
    }
    // The last option's id overflows: it is not selectable.
    EXPECT_EQ(state->selected(), QList<qint64>{});
}

} // namespace
} // namespace vesk
