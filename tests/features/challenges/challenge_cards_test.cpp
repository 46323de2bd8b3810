#include "core/state/app_state_scope.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_style.h"
#include "features/challenges/challenge_submission_screen_state.h"
#include "features/challenges/challenges_screen_state.h"
#include "tests/core/state/state_harness.h"
#include "tests/features/challenges/challenge_fixtures.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace vesk::challenges;

class ChallengeCards : public ::testing::Test {
protected:
    bool show(const QByteArray& body, const QVariantMap& properties = {})
    {
        const bool loaded = qml.loadText("import QtQuick\nimport Vesk.Challenges\n" + body, properties);
        EXPECT_TRUE(loaded) << qml.errors().toStdString();
        return loaded;
    }

    [[nodiscard]] bool visible(const QString& name) const
    {
        QQuickItem* item = qml.findItem(name);
        return item && item->isVisible();
    }

    [[nodiscard]] QString textOf(const QString& name) const
    {
        QQuickItem* item = qml.findItem(name);
        return item ? item->property("text").toString() : QString();
    }

    QmlHarness qml{QSize(420, 700)};
};

TEST_F(ChallengeCards, IntroCounts)
{
    const std::pair<int, const char*> cases[] = {{0, "Следите за новыми заданиями"}, {5, "5 активное задание"},
                                                 {1, "1 активное задание"}};
    for (const auto& [count, text] : cases) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(show("MissionIntroCard { width: 400; activeCount: " + QByteArray::number(count) + " }"));
        EXPECT_EQ(textOf(QStringLiteral("challenge-intro-count")), QString::fromUtf8(text));
    }
}

TEST_F(ChallengeCards, MissionCardPillAndIcon)
{
    const CreatorChallengeItem challenge = challengeOf(R"({"id":"c1","title":"Задание"})");
    ASSERT_TRUE(show("ChallengeMissionCard { width: 400; property var model: ({}); card: model }",
                     {{QStringLiteral("model"), missionCardModel(challenge, submission("s", "c1", "vA", "pending"),
                                                                 completion("c1", "vA", "approved", "manual"))}}));
    EXPECT_TRUE(visible(QStringLiteral("challenge-c1")));
    EXPECT_TRUE(visible(QStringLiteral("challenge-pill-completion")));
    EXPECT_EQ(qml.findItem(QStringLiteral("challenge-pill-completion"))->property("label").toString(),
              QStringLiteral("Выполнено"));
    EXPECT_TRUE(visible(QStringLiteral("challenge-status-icon-check")));

    ASSERT_TRUE(show("ChallengeMissionCard { width: 400; property var model: ({}); card: model }",
                     {{QStringLiteral("model"), missionCardModel(challenge, std::nullopt, std::nullopt)}}));
    EXPECT_FALSE(visible(QStringLiteral("challenge-pill-completion")));
    EXPECT_EQ(qml.findItem(QStringLiteral("challenge-pill-submission")), nullptr);
    EXPECT_TRUE(visible(QStringLiteral("challenge-status-icon-flag")));
}

TEST_F(ChallengeCards, StatusIconClassesAndColours)
{
    struct Case {
        const char* statusClass;
        const char* icon;
        QColor colour;
    };
    const Case cases[] = {
        {"approved", "check", QColor(0x00, 0x9D, 0x96)},
        {"negative", "edit_note", QColor(0xFF, 0x4E, 0x3D)},
        {"open", "flag", QColor(0x52, 0x62, 0xF5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusClass);
        ASSERT_TRUE(show(QByteArray("MissionStatusIcon { large: true; statusClass: \"") + c.statusClass + "\" }"));
        QQuickItem* icon = qml.findItem(QStringLiteral("challenge-status-icon-") + QString::fromUtf8(c.icon));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->property("color").value<QColor>(), c.colour);
        EXPECT_EQ(icon->property("size").toDouble(), 30.0);
        EXPECT_EQ(qobject_cast<QQuickItem*>(qml.root())->width(), 58.0);
    }
    // The four colours do not follow the palette.
    EXPECT_EQ(ChallengeStyle::reward(), QColor(0x39, 0x7B, 0xFF));
}

TEST_F(ChallengeCards, ChecklistManualNoticeOrSteps)
{
    ASSERT_TRUE(show("MissionChecklist { width: 400; property var model: ({}); checklist: model }",
                     {{QStringLiteral("model"), checklistModel(std::nullopt, completion("c", "v", "approved", "manual", "Альфа"))}}));
    EXPECT_TRUE(visible(QStringLiteral("challenge-manual-completion")));
    EXPECT_EQ(qml.findItem(QStringLiteral("challenge-step-1")), nullptr);

    ASSERT_TRUE(show("MissionChecklist { width: 400; property var model: ({}); checklist: model }",
                     {{QStringLiteral("model"), checklistModel(submission("s", "c", "v", "pending"),
                                                               completion("c", "v", "pending", "manual"))}}));
    EXPECT_TRUE(visible(QStringLiteral("challenge-checklist")));
    EXPECT_TRUE(visible(QStringLiteral("challenge-step-1")));
    EXPECT_TRUE(visible(QStringLiteral("challenge-step-3-done")));
    EXPECT_TRUE(visible(QStringLiteral("challenge-step-4")));
}

TEST_F(ChallengeCards, BadgeCardPreparingInBothSizes)
{
    for (const char* compact : {"true", "false"}) {
        SCOPED_TRACE(compact);
        ASSERT_TRUE(show(QByteArray("BadgeAssetCard { width: 400; url: \"\"; compact: ") + compact
                         + "; downloadAction: function() {} }"));
        EXPECT_TRUE(visible(QStringLiteral("challenge-badge-preparing")));
        EXPECT_FALSE(visible(QStringLiteral("challenge-badge-download-button")));
    }
    ASSERT_TRUE(show("BadgeAssetCard { width: 400; url: \"https://cdn.vesk.test/b.png\"; property int n: 0;"
                     " downloadAction: function() { n++ } }"));
    EXPECT_TRUE(visible(QStringLiteral("challenge-badge-download")));
    ASSERT_TRUE(qml.click(QStringLiteral("challenge-badge-download-button")));
    EXPECT_EQ(qml.root()->property("n").toInt(), 1);
}

TEST_F(ChallengeCards, ConfirmTileWithoutAnActionIgnoresClicks)
{
    ASSERT_TRUE(show("ConfirmTile { objectName: \"tile\"; width: 400; label: \"Да\"; value: true }"));
    ASSERT_TRUE(qml.click(QStringLiteral("tile")));
    EXPECT_TRUE(qml.root()->property("value").toBool());
    EXPECT_TRUE(qml.findItem(QStringLiteral("tile-box"))->property("checked").toBool());

    ASSERT_TRUE(show("ConfirmTile { objectName: \"tile\"; width: 400; label: \"Да\"; property var seen: [];"
                     " changeAction: function(on) { seen = seen.concat([on]) } }"));
    ASSERT_TRUE(qml.click(QStringLiteral("tile")));
    EXPECT_EQ(qml.root()->property("seen").toList(), QVariantList{true});
}

TEST_F(ChallengeCards, EmptyStateButtonNeedsLabelAndAction)
{
    ASSERT_TRUE(show("ChallengeEmptyState { objectName: \"panel\"; width: 400; title: \"T\"; actionLabel: \"Повторить\" }"));
    EXPECT_FALSE(visible(QStringLiteral("panel-action")));
    ASSERT_TRUE(show("ChallengeEmptyState { objectName: \"panel\"; width: 400; title: \"T\"; actionLabel: \"Повторить\";"
                     " action: function() {} }"));
    EXPECT_TRUE(visible(QStringLiteral("panel-action")));
}

// ---- the screens offscreen ----

class ChallengeScreensQml : public ChallengeCards {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(api.start()) << api.errorString().toStdString();
        state.signIn(QStringLiteral("token-1"));
        AppStateScope::install(qml.engine(), state.state.get());
    }

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
};

TEST_F(ChallengeScreensQml, ListShowsProgressUnderAnEmptyIntroThenTheCards)
{
    api.enqueue("GET", QStringLiteral("/api/social/creator/challenges/"),
                ScriptedResponse::held(ScriptedResponse::json(200, R"({"challenges_enabled":true,"items":[{"id":"c1"}]})")));
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengesScreen.qml"))));
    ASSERT_TRUE(api.waitForHeld(1));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("challenges-progress")); }));
    EXPECT_EQ(textOf(QStringLiteral("challenge-intro-count")), QStringLiteral("Следите за новыми заданиями"));
    EXPECT_FALSE(visible(QStringLiteral("challenges-empty")));
    api.releaseHeld();
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("challenge-c1")); }));
    EXPECT_FALSE(visible(QStringLiteral("challenges-progress")));
    EXPECT_EQ(textOf(QStringLiteral("challenge-intro-count")), QStringLiteral("1 активное задание"));
}

TEST_F(ChallengeScreensQml, ListErrorPanelRetries)
{
    api.enqueue("GET", QStringLiteral("/api/social/creator/challenges/"),
                ScriptedResponse::json(400, R"({"detail":"too_many_attempts"})"));
    api.on("GET", QStringLiteral("/api/social/creator/challenges/"),
           ScriptedResponse::json(200, R"({"enabled":false})"));
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengesScreen.qml"))));
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("challenges-error")); }));
    EXPECT_EQ(textOf(QStringLiteral("challenges-error-title")), QStringLiteral("Не удалось загрузить задания"));
    EXPECT_EQ(textOf(QStringLiteral("challenges-error-message")), QStringLiteral("Слишком много попыток. Попробуйте позже."));
    ASSERT_TRUE(qml.click(QStringLiteral("challenges-error-action")));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("challenges-empty")); }));
    EXPECT_FALSE(visible(QStringLiteral("challenges-error")));
}

TEST_F(ChallengeScreensQml, FormWithoutAnEligibleVeskShowsOnlyTheRulesAndTheNotice)
{
    state.vesks->manageable = {vesk("vE", "Редакция", "editor")};
    const QVariant values = challengeRouteValue({challengeOf(R"({"id":"c1"})"), {}, {}});
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengeSubmissionScreen.qml")),
                         {{QStringLiteral("values"), values}}));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("challenge-no-vesk")); }));
    EXPECT_TRUE(visible(QStringLiteral("challenge-name-match-rule")));
    EXPECT_TRUE(visible(QStringLiteral("challenge-required-text")));
    EXPECT_FALSE(visible(QStringLiteral("challenge-submit")));
    EXPECT_FALSE(visible(QStringLiteral("challenge-vesk-select")));
}

TEST_F(ChallengeScreensQml, FormShowsFieldErrorsAfterSubmit)
{
    state.vesks->manageable = {vesk("vA", "Альфа", "owner")};
    const QVariant values = challengeRouteValue({challengeOf(R"({"id":"c1"})"), {}, {}});
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengeSubmissionScreen.qml")),
                         {{QStringLiteral("values"), values}}));
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("challenge-submit")); }));
    EXPECT_EQ(textOf(QStringLiteral("challenge-vesk-select-value")), QStringLiteral("Альфа"));
    EXPECT_EQ(textOf(QStringLiteral("challenge-platform-select-value")), QStringLiteral("Instagram"));
    EXPECT_FALSE(visible(QStringLiteral("challenge-metric-claimed-error")));
    // The button sits below the fold.
    QQuickItem* form = qml.findItem(QStringLiteral("challenge-submission-form"));
    ASSERT_NE(form, nullptr);
    form->setProperty("contentY", form->property("contentHeight").toDouble() - form->height());
    ASSERT_TRUE(qml.click(QStringLiteral("challenge-submit")));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("challenge-metric-claimed-error")); }));
    EXPECT_EQ(textOf(QStringLiteral("challenge-metric-claimed-error")), QStringLiteral("Укажите текущее значение"));
    EXPECT_TRUE(visible(QStringLiteral("challenge-material-url-error")));
    EXPECT_FALSE(visible(QStringLiteral("challenge-external-channel-name-error")));
}

} // namespace
} // namespace vesk::test
