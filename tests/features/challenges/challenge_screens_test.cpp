#include "core/json/json_parser.h"
#include "core/state/app_state_scope.h"
#include "core/util/async/blocking_wait.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_detail_screen_state.h"
#include "features/challenges/challenge_submission_screen_state.h"
#include "features/challenges/challenges_screen_state.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/core/state/state_harness.h"
#include "tests/features/challenges/challenge_fixtures.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kList = QStringLiteral("/api/social/creator/challenges/");
const QString kSubmit = QStringLiteral("/api/social/creator/challenge-submissions/");

QByteArray listOf(const char* ids)
{
    QByteArray items;
    for (const QByteArray& id : QByteArray(ids).split(',')) {
        if (!items.isEmpty()) {
            items += ',';
        }
        items += R"({"id":")" + id + R"(","title":"Задание )" + id + R"(","status":"active"})";
    }
    return R"({"enabled":true,"results":[)" + items + "]}";
}

ScriptedResponse failure(const char* code)
{
    return ScriptedResponse::json(400, QByteArray(R"({"detail":")") + code + R"("})");
}

class ChallengeScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(api.start()) << api.errorString().toStdString();
        state.signIn(QStringLiteral("token-1"));
    }

    void load(ChallengesScreenState& list) { blockingWait(list.load()); }

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
};

TEST_F(ChallengeScreens, FeatureSwitchedOffIsTheEmptyListNotAnError)
{
    api.on("GET", kList, ScriptedResponse::json(200, R"({"enabled":false,"results":[{"id":"c1"}]})"));
    ChallengesScreenState list;
    list.setAppState(state.state.get());
    load(list);
    EXPECT_FALSE(list.loading());
    EXPECT_EQ(list.challengeCount(), 0);
    EXPECT_TRUE(list.error().isEmpty());
    EXPECT_TRUE(list.staleNotice().isEmpty());
}

TEST_F(ChallengeScreens, FailedFirstLoadShowsTheErrorAFailedReloadKeepsTheList)
{
    api.enqueue("GET", kList, failure(" TOO_MANY_ATTEMPTS "));
    api.enqueue("GET", kList, ScriptedResponse::json(200, listOf("c1,c2")));
    api.enqueue("GET", kList, failure(" TOO_MANY_ATTEMPTS "));
    const QString text = QStringLiteral("Слишком много попыток. Попробуйте позже.");
    ChallengesScreenState list;
    list.setAppState(state.state.get());

    load(list);
    EXPECT_EQ(list.error(), text);
    EXPECT_TRUE(list.staleNotice().isEmpty());

    load(list);
    EXPECT_TRUE(list.error().isEmpty());
    ASSERT_EQ(list.challengeCount(), 2);

    load(list);
    EXPECT_TRUE(list.error().isEmpty());
    EXPECT_EQ(list.staleNotice(), text);
    EXPECT_EQ(list.challengeCount(), 2);
    EXPECT_EQ(list.cards().size(), 2);
}

TEST_F(ChallengeScreens, SignedOutAsksToSignInWithoutARequest)
{
    state->setSessionCredentials(std::nullopt, QStringLiteral("Token"), std::nullopt);
    ChallengesScreenState list;
    list.setAppState(state.state.get());
    load(list);
    EXPECT_EQ(list.error(), QStringLiteral("Войдите в аккаунт, чтобы открыть челленджи."));
    EXPECT_FALSE(list.loading());
    EXPECT_TRUE(api.requestsTo(kList).isEmpty());
}

TEST_F(ChallengeScreens, AnOlderSlowerAnswerNeverOverwritesTheNewerList)
{
    api.enqueue("GET", kList, ScriptedResponse::held(ScriptedResponse::json(200, listOf("old"))));
    api.enqueue("GET", kList, ScriptedResponse::json(200, listOf("new1,new2")));
    ChallengesScreenState list;
    list.setAppState(state.state.get());
    auto first = list.load();
    ASSERT_TRUE(api.waitForHeld(1));
    load(list);
    ASSERT_EQ(list.challengeCount(), 2);
    api.releaseHeld();
    blockingWait(std::move(first));
    ASSERT_EQ(list.challengeCount(), 2);
    EXPECT_EQ(list.challenges().front().challengeId(), QStringLiteral("new1"));

    // The same for a failure: an older failure does not mark the newer list stale.
    api.enqueue("GET", kList, ScriptedResponse::held(failure("too_many_attempts")));
    api.enqueue("GET", kList, ScriptedResponse::json(200, listOf("n3")));
    auto failing = list.load();
    ASSERT_TRUE(api.waitForHeld(1));
    load(list);
    api.releaseHeld();
    blockingWait(std::move(failing));
    EXPECT_TRUE(list.staleNotice().isEmpty());
    EXPECT_EQ(list.challengeCount(), 1);
}

TEST_F(ChallengeScreens, AnAnswerForAnotherAccountIsDropped)
{
    api.enqueue("GET", kList, ScriptedResponse::held(ScriptedResponse::json(200, listOf("c1"))));
    ChallengesScreenState list;
    list.setAppState(state.state.get());
    auto first = list.load();
    ASSERT_TRUE(api.waitForHeld(1));
    state.signIn(QStringLiteral("token-2"), QStringLiteral("sid-2"));
    api.releaseHeld();
    blockingWait(std::move(first));
    EXPECT_EQ(list.challengeCount(), 0);
    EXPECT_TRUE(list.loading());
    EXPECT_TRUE(list.error().isEmpty());
}

TEST_F(ChallengeScreens, OpeningHandsTheChallengesOwnEntriesAndReloadsOnReturn)
{
    api.on("GET", kList, ScriptedResponse::json(200, R"({"enabled":true,"results":[{"id":"c1",
        "viewer_submissions":[{"id":"s1","challenge_id":"c1","vesk_id":"vA","status":"rejected"},
                              {"id":"s2","challenge_id":"c9","vesk_id":"vB"}]}]})"));
    FakeUiHost host;
    ChallengesScreenState list;
    list.setAppState(state.state.get());
    list.setUiHost(&host);
    load(list);
    list.open(QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return host.countOf(QStringLiteral("push")) == 1; }));
    const RouteRequest* pushed = host.request(host.top());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->url, QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengeDetailScreen.qml")));
    const auto values = challengeRouteValuesOf(pushed->properties.value(QStringLiteral("values")));
    ASSERT_TRUE(values);
    ASSERT_EQ(values->submissions.size(), 1u);
    EXPECT_EQ(values->submissions[0].id(), QStringLiteral("s1"));
    host.answer(host.top(), {});
    EXPECT_TRUE(waitUntil([&] { return api.requestsTo(kList).size() == 2; }));
}

// ---- the detail screen ----

class ChallengeDetail : public ChallengeScreens {
protected:
    void open(const char* challengeJson, challenges::Submissions submissions = {}, challenges::Completions completions = {})
    {
        detail.setAppState(state.state.get());
        detail.setUiHost(&host);
        detail.setValues(challengeRouteValue({challengeOf(challengeJson), std::move(submissions), std::move(completions)}));
    }

    FakeUiHost host;
    ChallengeDetailScreenState detail;
};

TEST_F(ChallengeDetail, SubmitButtonNeedsAnAvailableVeskAndAnEnterablePlatform)
{
    struct Case {
        const char* name;
        const char* challenge;
        QList<VeskItem> vesks;
        bool shown;
    };
    const char* open = R"({"id":"c1"})";
    const char* onlyBadged = R"({"id":"c1","platforms":[{"id":"youtube","threshold":100,"content_kind":"video",
        "badge_required":true,"metric_kind":"followers"}]})";
    const Case cases[] = {
        {"an owner vesk free", open, {vesk("vA", "Альфа", "owner")}, true},
        {"every owner or admin vesk blocked", open, {vesk("vB", "Бета", "admin"), vesk("vE", "Е", "editor")}, false},
        {"manages none as owner or admin", open, {vesk("vE", "Е", "editor")}, false},
        {"every platform needs the missing badge", onlyBadged, {vesk("vA", "Альфа", "owner")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeDetailScreenState screen;
        state.vesks->manageable = c.vesks;
        screen.setAppState(state.state.get());
        screen.setValues(challengeRouteValue({challengeOf(c.challenge), {submission("s1", "c1", "vB", "in_review")}, {}}));
        EXPECT_EQ(screen.canOpenSubmission(), c.shown);
        EXPECT_EQ(screen.submitLabel(), QStringLiteral("Отправить для другого веска"));
    }
}

TEST_F(ChallengeDetail, AReturnedSubmissionComesFirstAndReplacesItsVesksEntries)
{
    state.vesks->manageable = {vesk("vA", "Альфа", "owner"), vesk("vB", "Бета", "owner"), vesk("vC", "Гамма", "admin")};
    open(R"({"id":"c1"})",
         {submission("a1", "c1", "vA", "rejected"), submission("b1", "c1", "vB", "pending")});
    detail.submit();
    ASSERT_TRUE(waitUntil([&] { return host.countOf(QStringLiteral("push")) == 1; }));
    const RouteRequest* form = host.request(host.top());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->url, QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengeSubmissionScreen.qml")));
    // Only B is blocked: A's submission was rejected.
    EXPECT_EQ(form->properties.value(QStringLiteral("blockedVeskIds")).toStringList(), QStringList{QStringLiteral("vB")});
    host.answer(host.top(), challengeSubmissionValue(submission("a2", "c1", "vA", "pending")));
    ASSERT_TRUE(waitUntil([&] { return detail.submissions().size() == 2; }));
    EXPECT_EQ(detail.submissions()[0].id(), QStringLiteral("a2"));
    EXPECT_EQ(detail.submissions()[1].id(), QStringLiteral("b1"));
    EXPECT_EQ(detail.submissionCards().value(0).toMap().value(QStringLiteral("key")).toString(),
              QStringLiteral("challenge-submission-status-a2"));
    EXPECT_EQ(detail.blockedVeskIds(), (QStringList{QStringLiteral("vA"), QStringLiteral("vB")}));
    EXPECT_EQ(detail.submitLabel(), QStringLiteral("Отправить для другого веска"));
    // C is still free.
    EXPECT_TRUE(detail.canOpenSubmission());
}

TEST_F(ChallengeDetail, ManualCompletionKeepsItsCardBesideAnApprovedSubmission)
{
    state.vesks->manageable = {vesk("vA", "Альфа", "owner")};
    open(R"({"id":"c1"})", {submission("s1", "c1", "vA", "approved")},
         {completion("c1", "vA", "approved", "manual"), completion("c1", "vA", "approved", "challenge")});
    QStringList keys;
    for (const QVariant& card : detail.completionCards()) {
        keys.append(card.toMap().value(QStringLiteral("key")).toString());
    }
    EXPECT_EQ(keys, QStringList{QStringLiteral("challenge-completion-vA-manual_verification")});
    EXPECT_TRUE(detail.rewardReceived());
    EXPECT_FALSE(detail.canOpenSubmission());
}

TEST_F(ChallengeDetail, CopyAndBadgeDownload)
{
    QStringList opened;
    QString copied;
    open(R"({"id":"c1","required_text":"Текст","badge_asset_url":"https://cdn.vesk.test/badge.png"})");
    detail.actions().setLinkLauncher(TolvaneLinkLauncher(
        [&](const QUrl& url) {
            opened.append(url.toString());
            return false;
        },
        {}));
    detail.actions().setCopier([&](const QString& text) { copied = text; });
    detail.copyRequiredText();
    EXPECT_EQ(copied, QStringLiteral("Текст"));
    ASSERT_NE(host.snackBars(), nullptr);
    EXPECT_EQ(host.snackBars()->text(), QStringLiteral("Текст скопирован"));
    // The launcher refuses; the screen ignores the answer.
    detail.downloadBadge();
    EXPECT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.value(0), QStringLiteral("https://cdn.vesk.test/badge.png"));
}

// ---- the submission form ----

const char* kFormChallenge = R"({"id":"c1","required_text":"Текст",
    "platforms":[{"id":"vk","threshold":10000,"content_kind":"post","badge_required":false,"metric_kind":"followers"},
                 {"id":"youtube","threshold":501,"content_kind":"video","badge_required":false,"metric_kind":"followers"},
                 {"id":"tiktok","threshold":501,"content_kind":"video","badge_required":true,"metric_kind":"followers"}]})";

class ChallengeForm : public ChallengeScreens {
protected:
    void SetUp() override
    {
        ChallengeScreens::SetUp();
        state.vesks->manageable = {vesk("vA", "Альфа Веск", "owner"), vesk("vB", "Бета", "admin"),
                                   vesk("vE", "Редакция", "editor")};
    }

    void open(QStringList blocked = {}, const char* challenge = kFormChallenge)
    {
        form.setAppState(state.state.get());
        form.setValues(challengeRouteValue({challengeOf(challenge), {}, {}}));
        form.setBlockedVeskIds(blocked);
        form.start();
    }

    void fillValid() { fill(form); }

    // Values that pass every rule, on the first platform (vk) and vesk.
    static void fill(ChallengeSubmissionScreenState& screen)
    {
        screen.setExternalChannelName(QStringLiteral("  альфа   веск "));
        screen.setMetricClaimed(QStringLiteral("10000"));
        screen.setMaterialUrl(QStringLiteral(" https://vk.com/wall-1_2 "));
        screen.setNameConfirmed(true);
        screen.setRequiredTextConfirmed(true);
        screen.setLinkConfirmed(true);
    }

    void openFilled(ChallengeSubmissionScreenState& screen)
    {
        screen.setAppState(state.state.get());
        screen.setValues(challengeRouteValue({challengeOf(kFormChallenge), {}, {}}));
        screen.start();
        fill(screen);
    }

    void send() { blockingWait(form.send()); }

    [[nodiscard]] JsonObject sentBody(int index) const
    {
        return parseJson(api.requestsTo(kSubmit).value(index).body).toObject();
    }

    ChallengeSubmissionScreenState form;
};

TEST_F(ChallengeForm, PreselectsTheActiveVeskOnlyWhenEligible)
{
    state.vesks->active = vesk("vB", "Бета", "admin");
    open();
    EXPECT_EQ(form.selectedVeskId(), QStringLiteral("vB"));
    EXPECT_EQ(form.externalChannelName(), QStringLiteral("Бета"));
    EXPECT_EQ(form.selectedPlatformId(), QStringLiteral("vk"));

    ChallengeSubmissionScreenState blockedActive;
    blockedActive.setAppState(state.state.get());
    blockedActive.setValues(challengeRouteValue({challengeOf(kFormChallenge), {}, {}}));
    blockedActive.setBlockedVeskIds({QStringLiteral("vB")});
    blockedActive.start();
    EXPECT_EQ(blockedActive.selectedVeskId(), QStringLiteral("vA"));
    EXPECT_EQ(blockedActive.externalChannelName(), QStringLiteral("Альфа Веск"));
    EXPECT_EQ(blockedActive.nameConfirmationLabel(), QStringLiteral("Название внешнего аккаунта совпадает с названием «Альфа Веск»"));
}

TEST_F(ChallengeForm, NoEligibleVesk)
{
    open({QStringLiteral("vA"), QStringLiteral("vB")});
    EXPECT_FALSE(form.hasEligibleVesk());
    EXPECT_TRUE(form.selectedVeskId().isEmpty());
    EXPECT_EQ(form.nameConfirmationLabel(), QStringLiteral("Название внешнего аккаунта совпадает с названием «веска»"));
}

TEST_F(ChallengeForm, FieldErrorsShowOnlyAfterSubmitAndNothingIsSent)
{
    open();
    form.selectPlatform(QStringLiteral("youtube"));
    form.setExternalChannelName(QStringLiteral("Альфа Веск!"));
    form.setMetricClaimed(QStringLiteral("5+00"));
    EXPECT_EQ(form.metricClaimed(), QStringLiteral("500"));
    EXPECT_TRUE(form.nameError().isEmpty());
    send();
    EXPECT_EQ(form.nameError(), QStringLiteral("Название должно совпадать с названием веска VESK"));
    EXPECT_EQ(form.metricError(), QStringLiteral("Нужно более 500"));
    EXPECT_EQ(form.materialError(), QStringLiteral("Вставьте URL опубликованного материала"));
    EXPECT_EQ(form.materialHint(), QStringLiteral("Ссылка на опубликованное видео"));
    form.setMetricClaimed(QString());
    send();
    EXPECT_EQ(form.metricError(), QStringLiteral("Укажите текущее значение"));
    EXPECT_TRUE(api.requestsTo(kSubmit).isEmpty());
}

TEST_F(ChallengeForm, ConfirmationsAndTheMissingBadgeStopBeforeSending)
{
    open();
    fillValid();
    form.setLinkConfirmed(false);
    send();
    EXPECT_EQ(form.error(), QStringLiteral("Подтвердите все условия перед отправкой."));

    form.selectPlatform(QStringLiteral("tiktok"));
    EXPECT_TRUE(form.badgeRequired());
    EXPECT_FALSE(form.submitEnabled());
    EXPECT_TRUE(form.metricClaimed().isEmpty());
    EXPECT_FALSE(form.linkConfirmed());
    EXPECT_EQ(form.linkConfirmationLabel(), QStringLiteral("Видео содержит ссылку и рекламную плашку VESK"));
    form.setMetricClaimed(QStringLiteral("1000"));
    form.setMaterialUrl(QStringLiteral("https://www.tiktok.com/@alfa/video/123"));
    send();
    EXPECT_EQ(form.error(), QStringLiteral("Плашка VESK ещё готовится. Выберите другую площадку."));
    EXPECT_TRUE(api.requestsTo(kSubmit).isEmpty());
}

TEST_F(ChallengeForm, SendsTheMembersInOrderAndClosesWithTheSubmission)
{
    api.enqueue("POST", kSubmit, ScriptedResponse::json(201, R"({"submission":{"id":"s1","challenge_id":"c1","vesk_id":"vA"}})"));
    open();
    fillValid();
    QSignalSpy closed(&form, &ChallengeSubmissionScreenState::submitted);
    send();
    ASSERT_EQ(closed.size(), 1);
    const auto result = challengeSubmissionOf(closed[0][0]);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->id(), QStringLiteral("s1"));
    EXPECT_TRUE(form.submitting());

    const JsonObject body = sentBody(0);
    QStringList keys;
    for (const auto& entry : body) {
        keys.append(entry.key);
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("vesk_id"), QStringLiteral("challenge_id"), QStringLiteral("platform"),
                                 QStringLiteral("material_url"), QStringLiteral("external_channel_name"),
                                 QStringLiteral("required_text_confirmed"), QStringLiteral("metric_claimed"),
                                 QStringLiteral("idempotency_key")}));
    EXPECT_EQ(body.value(u"material_url").toString(), QStringLiteral("https://vk.com/wall-1_2"));
    EXPECT_EQ(body.value(u"external_channel_name").toString(), QStringLiteral("альфа   веск"));
    EXPECT_TRUE(body.value(u"required_text_confirmed").isBool());
    EXPECT_TRUE(body.value(u"metric_claimed").isInt());
    EXPECT_EQ(body.value(u"metric_claimed").toInt(), 10000);
    EXPECT_EQ(body.value(u"idempotency_key").toString().size(), 36);
}

TEST_F(ChallengeForm, AnswerShapes)
{
    struct Case {
        const char* answer;
        bool closes;
    };
    const Case cases[] = {
        {R"({"submission":{"id":"s1"}})", true},
        {R"({"id":"s2","status":"pending"})", true},
        {R"({"submission":{"status":"pending"}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        api.enqueue("POST", kSubmit, ScriptedResponse::json(200, c.answer));
        ChallengeSubmissionScreenState screen;
        openFilled(screen);
        QSignalSpy closed(&screen, &ChallengeSubmissionScreenState::submitted);
        blockingWait(screen.send());
        EXPECT_EQ(closed.size(), c.closes ? 1 : 0);
        EXPECT_EQ(screen.submitting(), c.closes);
        EXPECT_EQ(screen.error(), c.closes ? QString() : QStringLiteral("Не удалось выполнить запрос. Попробуйте ещё раз."));
    }
}

TEST_F(ChallengeForm, ServiceFailuresShowTheirText)
{
    api.enqueue("POST", kSubmit, failure("active_submission_exists"));
    open();
    fillValid();
    send();
    EXPECT_FALSE(form.submitting());
    EXPECT_EQ(form.error(), QStringLiteral("Для этого веска уже есть заявка на проверке."));
}

TEST_F(ChallengeForm, AnUnchangedRetryKeepsTheKeyAnyEditMakesANewOne)
{
    struct Edit {
        const char* name;
        std::function<void(ChallengeSubmissionScreenState&)> apply;
    };
    const Edit edits[] = {
        {"nothing", [](auto&) {}},
        {"link", [](auto& f) { f.setMaterialUrl(QStringLiteral("https://vk.com/wall-1_3")); }},
        {"name", [](auto& f) { f.setExternalChannelName(QStringLiteral("Альфа  веск")); }},
        {"count", [](auto& f) { f.setMetricClaimed(QStringLiteral("10001")); }},
        {"platform",
         [](auto& f) {
             f.selectPlatform(QStringLiteral("youtube"));
             f.setMetricClaimed(QStringLiteral("10000"));
             f.setMaterialUrl(QStringLiteral("https://youtu.be/abc"));
             f.setLinkConfirmed(true);
         }},
        {"vesk",
         [](auto& f) {
             f.selectVesk(QStringLiteral("vB"));
             f.setNameConfirmed(true);
         }},
    };
    ScriptedResponse reset = ScriptedResponse::json(200, "{}");
    reset.cut = ScriptedResponse::Cut::Reset;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const int before = int(api.requestsTo(kSubmit).size());
        api.enqueue("POST", kSubmit, reset);
        api.enqueue("POST", kSubmit, reset);
        ChallengeSubmissionScreenState screen;
        openFilled(screen);
        blockingWait(screen.send());
        ASSERT_FALSE(screen.submitting());
        ASSERT_FALSE(screen.error().isEmpty());
        edit.apply(screen);
        blockingWait(screen.send());
        const QList<RecordedRequest> sent = api.requestsTo(kSubmit);
        ASSERT_EQ(sent.size(), before + 2);
        const QString first = parseJson(sent[before].body).toObject().value(u"idempotency_key").toString();
        const QString second = parseJson(sent[before + 1].body).toObject().value(u"idempotency_key").toString();
        EXPECT_FALSE(first.isEmpty());
        EXPECT_EQ(first == second, QLatin1String(edit.name) == QLatin1String("nothing"));
    }
}

} // namespace
} // namespace vesk::test
