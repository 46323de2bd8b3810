#include "core/state/app_state_scope.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_submission_screen_state.h"
#include "features/challenges/challenges_screen_state.h"
#include "shared/testing/page_shot.h"
#include "tests/core/state/state_harness.h"
#include "tests/features/challenges/challenge_fixtures.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QImage>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ChallengesPlugin)

namespace vesk::test {
namespace {

const char* const kList = R"({"enabled":true,"results":[
  {"id":"ch-tell","title":"Расскажите о своём веске в VESK","status":"active",
   "viewer_submissions":[{"id":"s1","challenge_id":"ch-tell","vesk_id":"v-travel","status":"in_review"}]},
  {"id":"ch-video","title":"Видеообзор VESK","description":"Снимите короткое видео о VESK с рекламной плашкой.",
   "status":"active","viewer_completions":[{"vesk_id":"v-travel","source":"manual","status":"approved"}]},
  {"id":"ch-fix","title":"Пост о любимом веске","status":"active",
   "viewer_submissions":[{"id":"s3","challenge_id":"ch-fix","vesk_id":"v-travel","status":"needs_changes"}]}]})";

const char* const kDetail = R"({"id":"ch-video","title":"Видеообзор VESK",
  "description":"Снимите короткое видео о VESK с рекламной плашкой и ссылкой на скачивание.",
  "badge_asset_url":"https://cdn.vesk.test/badge.png",
  "platforms":[{"id":"youtube","threshold":10000,"content_kind":"video","badge_required":true,"metric_kind":"followers"},
               {"id":"telegram","threshold":1000,"content_kind":"post","badge_required":false,"metric_kind":"followers"}]})";

class ChallengeScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(api.start()) << api.errorString().toStdString();
        state.signIn(QStringLiteral("token-1"));
        state.vesks->manageable = {vesk("v-travel", "Путешествия по России", "owner"),
                                   vesk("v-kitchen", "Домашняя кухня", "admin")};
    }

    QImage shoot(const QString& file, const QVariantMap& properties, bool dark, const QString& name,
                 std::function<bool(QObject*)> ready)
    {
        const PageShot shot{.url = QUrl(QStringLiteral("qrc:/Vesk/Challenges/") + file),
                            .properties = properties,
                            .state = state.state.get(),
                            .dark = dark,
                            .size = QSize(520, 1150),
                            .ready = std::move(ready)};
        return shootPage(shot, vesk::test::artifactFolder(), name);
    }

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
};

TEST_F(ChallengeScreenshots, ListDetailAndFormInBothPalettes)
{
    api.on("GET", QStringLiteral("/api/social/creator/challenges/"), ScriptedResponse::json(200, kList));
    const CreatorChallengeItem challenge = challengeOf(kDetail);
    const QVariant detail = challengeRouteValue(
        {challenge,
         {submission("s2", "ch-video", "v-kitchen", "rejected"), submission("s1", "ch-video", "v-travel", "approved")},
         {completion("ch-video", "v-travel", "approved", "manual", "Путешествия по России")}});
    const QVariant form = challengeRouteValue({challenge, {}, {}});

    for (const bool dark : {false, true}) {
        const auto listed = [](QObject* root) {
            auto* list = qobject_cast<ChallengesScreenState*>(root->property("listState").value<QObject*>());
            return list && !list->loading() && list->challengeCount() == 3;
        };
        EXPECT_FALSE(shoot(QStringLiteral("ChallengesScreen.qml"), {}, dark, QStringLiteral("challenges-list"), listed).isNull());
        EXPECT_FALSE(shoot(QStringLiteral("ChallengeDetailScreen.qml"), {{QStringLiteral("values"), detail}}, dark,
                           QStringLiteral("challenge-detail"), {})
                         .isNull());
        const auto withErrors = [](QObject* root) {
            auto* state = qobject_cast<ChallengeSubmissionScreenState*>(root->property("formState").value<QObject*>());
            if (!state) {
                return false;
            }
            if (state->metricError().isEmpty()) {
                state->setExternalChannelName(QStringLiteral("Путешествия"));
                state->setMaterialUrl(QStringLiteral("https://youtube.com/@travel"));
                state->submit();
                return false;
            }
            return true;
        };
        EXPECT_FALSE(shoot(QStringLiteral("ChallengeSubmissionScreen.qml"), {{QStringLiteral("values"), form}}, dark,
                           QStringLiteral("challenge-form-errors"), withErrors)
                         .isNull());
    }
}

} // namespace
} // namespace vesk::test
