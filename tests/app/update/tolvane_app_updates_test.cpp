#include "core/util/async/blocking_wait.h"
#include "desktop/app_info_channel.h"

#include <QRegularExpression>
#include "tests/app/update/update_root_fixture.h"
#include "tests/support/wait_until.h"

namespace vesk::test {
namespace {

constexpr qint64 kHour = 3'600'000'000;
constexpr qint64 kMinute = 60'000'000;
const QString kConfigPath = QStringLiteral("/api/public/config/");
const QString kDialog = QStringLiteral("OptionalAppUpdateDialog");

TEST_F(UpdateRootTest, ConcurrentChecksMakeOneRequestAndAForcedOneLeavesExactlyOneRecheck)
{
    publish({.body = body});
    api.enqueue("GET", kConfigPath, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const AppUpdateOffer offer = offerFor({.body = body});
    // Deferred a moment ago: only a forced proposal shows it.
    preferences->setInt(offer.promptKey(), clock.now().millis());
    blockingWait(updates->afterFirstLoad());

    QCoro::Task<void> first = updates->checkForMandatoryUpdate();
    QCoro::Task<void> second = updates->checkForMandatoryUpdate(false, true);
    ASSERT_TRUE(api.waitForHeld(1));
    EXPECT_EQ(configRequests(), 1);
    EXPECT_TRUE(updates->updateCheckRunning());
    EXPECT_TRUE(updates->updateRecheckPending());

    api.releaseHeld();
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    // The held answer had no policy; the re-check finds the offer and,
    // forced, proposes it although it was deferred less than a day ago.
    ASSERT_TRUE(waitUntil([&] { return dialogsShown() == 1; }));
    EXPECT_EQ(configRequests(), 2);
    ASSERT_TRUE(waitUntil([&] { return !updates->updateCheckRunning(); }));
    EXPECT_FALSE(updates->updateRecheckPending());
    EXPECT_EQ(configRequests(), 2);
    navigator.answer(navigator.top(), false);
}

TEST_F(UpdateRootTest, TheRecheckRequiresAFreshAnswer)
{
    // The first answer publishes (and caches) the offer; the re-check's fetch
    // fails. Fresh-only, it must not fall back to the cache and propose.
    goOffline();
    api.enqueue("GET", kConfigPath, ScriptedResponse::held(ScriptedResponse::json(200, configBody({.body = body}))));
    const AppUpdateOffer offer = offerFor({.body = body});
    preferences->setInt(offer.promptKey(), clock.now().millis());
    blockingWait(updates->afterFirstLoad());
    QCoro::Task<void> first = updates->checkForMandatoryUpdate();
    QCoro::Task<void> second = updates->checkForMandatoryUpdate(true, false);
    ASSERT_TRUE(api.waitForHeld(1));
    api.releaseHeld();
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    ASSERT_TRUE(waitUntil([&] { return configRequests() == 2 && !updates->updateCheckRunning(); }));
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_TRUE(updates->optionalUpdate().has_value());
}

TEST_F(UpdateRootTest, ChecksWithoutAForcedFlagDoNotRecheck)
{
    publish({.body = body});
    api.enqueue("GET", kConfigPath, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    QCoro::Task<void> first = updates->checkForMandatoryUpdate();
    QCoro::Task<void> second = updates->checkForMandatoryUpdate();
    ASSERT_TRUE(api.waitForHeld(1));
    api.releaseHeld();
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    EXPECT_EQ(configRequests(), 1);
    EXPECT_FALSE(updates->updateCheckRunning());
}

TEST_F(UpdateRootTest, LaterDefersForADayAndDownloadsNothing)
{
    publish({.body = body});
    const AppUpdateOffer offer = offerFor({.body = body});
    navigator.scriptAnswer(kDialog, false);
    blockingWait(updates->afterFirstLoad());

    check();
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(offer.promptKey()); }));
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_EQ(preferences->getInt(offer.promptKey()), clock.now().millis());
    EXPECT_FALSE(updates->activeUpdate().has_value());
    EXPECT_TRUE(runtime->progress().idle());
    EXPECT_FALSE(updates->optionalPromptOpen());
    // The dialog cannot be closed by back.
    const FakeUiHost::Call& push = navigator.calls().front();
    EXPECT_FALSE(push.request.dismissible);

    check();
    clock.advance(24 * kHour - kMinute);
    check();
    EXPECT_EQ(dialogsShown(), 1);
    clock.advance(kMinute);
    check();
    ASSERT_TRUE(waitUntil([&] { return dialogsShown() == 2; }));
}

TEST_F(UpdateRootTest, UpdateDefersTooAndDownloadsTheInstaller)
{
    FakeService site{FakeService::Options{.host = QStringLiteral("web.vesk.test")}};
    ASSERT_TRUE(site.start());
    site.on("GET", QStringLiteral("/download/") + kInstallerName, ScriptedResponse::text(200, body));
    publish({.body = body});
    const AppUpdateOffer offer = offerFor({.body = body});
    navigator.scriptAnswer(kDialog, true);
    blockingWait(updates->afterFirstLoad());

    check();
    ASSERT_TRUE(waitUntil([&] { return runtime->progress().ready(); }));
    EXPECT_TRUE(preferences->contains(offer.promptKey()));
    EXPECT_EQ(runtime->activeKey(), offer.promptKey());
    ASSERT_TRUE(updates->activeUpdate().has_value());
    EXPECT_TRUE(updates->progressCardVisible());

    // The card learns of "ready" at the next poll, and shows again although
    // it was hidden during the download.
    EXPECT_TRUE(updates->updateProgress().active());
    ASSERT_TRUE(updates->updateProgressTimerPending());
    updates->hideProgressCard();
    EXPECT_FALSE(updates->progressCardVisible());
    clock.advance(TolvaneAppUpdates::kProgressPollMicros);
    ASSERT_TRUE(waitUntil([&] { return updates->updateProgress().ready(); }));
    EXPECT_TRUE(updates->progressCardVisible());
    EXPECT_FALSE(updates->updateProgressTimerPending());
    EXPECT_FALSE(updates->cardCanHide());
    EXPECT_EQ(updates->cardButtonText(), QStringLiteral("Установить"));
    EXPECT_EQ(updates->cardStatusText(), QStringLiteral("Обновление загружено и готово к установке."));
}

TEST_F(UpdateRootTest, TheHostsAnswerAfterAVerifiedDownloadReadsAsRussian)
{
    std::unique_ptr<AppInfoChannel> host = serveTheHostsAppInfo();
    ASSERT_NO_FATAL_FAILURE(downloadAndInstall({.body = body}));
    ASSERT_TRUE(updates->progressFailed()) << updates->progressState().toStdString();
    const QString text = updates->cardStatusText();
    EXPECT_EQ(text, QStringLiteral("В этой системе VESK обновляется через собственный пакет приложения, "
                                   "а не через установщик."));
    EXPECT_FALSE(text.contains(u"Windows"));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\p{Cyrillic}"))));
    EXPECT_EQ(updates->cardButtonText(), QStringLiteral("Повторить"));
}

struct RunningCase {
    const char* state;
    bool pollPending;
    const char* button;
};

TEST_F(UpdateRootTest, NoDialogWhileAnUpdateOfItRunsOrFailed)
{
    const RunningCase cases[] = {{"downloading", true, ""}, {"failed", false, "Повторить"}, {"ready", false, "Установить"}};
    publish({.body = body});
    blockingWait(updates->afterFirstLoad());
    for (const RunningCase& c : cases) {
        AppUpdateProgress running = AppUpdateProgress::of(QString::fromLatin1(c.state), 10, 4096);
        runtime->setProgress(running);
        check();
        EXPECT_EQ(dialogsShown(), 0) << c.state;
        EXPECT_TRUE(updates->progressCardVisible()) << c.state;
        EXPECT_EQ(updates->updateProgress(), running) << c.state;
        EXPECT_EQ(updates->updateProgressTimerPending(), c.pollPending) << c.state;
        EXPECT_EQ(updates->cardButtonText(), QString::fromUtf8(c.button)) << c.state;
    }
    blockingWait(updates->afterFirstLoad());
    EXPECT_EQ(dialogsShown(), 0);
}

TEST_F(UpdateRootTest, PromptWaitsForTheFirstLoad)
{
    publish({.body = body});
    check();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_TRUE(updates->optionalUpdate().has_value());
    navigator.scriptAnswer(kDialog, false);
    blockingWait(updates->afterFirstLoad());
    EXPECT_EQ(dialogsShown(), 1);
}

TEST_F(UpdateRootTest, MandatoryOverlayStaysUntilACheckLiftsIt)
{
    publish({.body = body, .forced = true, .minimumBuild = 165});
    check();
    ASSERT_TRUE(updates->hasMandatoryUpdate());
    EXPECT_TRUE(state->updateRequired());
    EXPECT_FALSE(updates->progressCardVisible());
    EXPECT_EQ(updates->overlayButtonText(), QStringLiteral("Обновить"));
    EXPECT_EQ(updates->mandatoryVersionLine(), QStringLiteral("Установлено: 2.0.61+161 (161)  •  Доступно: 2.1.0 (170)"));

    // Offline with a cached policy the requirement simply stands.
    goOffline();
    check();
    EXPECT_TRUE(updates->hasMandatoryUpdate());
    EXPECT_TRUE(updates->updateMessage().isEmpty());
    // Offline without one the overlay stays with the re-check failure.
    preferences->remove(QString::fromUtf16(AppUpdateService::kPolicyKey));
    check();
    EXPECT_TRUE(updates->hasMandatoryUpdate());
    EXPECT_EQ(updates->updateMessage(), QString::fromUtf16(kUpdateRecheckFailedMessage));

    publish({.body = body});
    check();
    EXPECT_FALSE(updates->hasMandatoryUpdate());
    EXPECT_FALSE(state->updateRequired());
    EXPECT_TRUE(updates->optionalUpdate().has_value());
}

TEST_F(UpdateRootTest, FailedCheckWithoutMandatoryOfferChangesNothing)
{
    goOffline();
    const int before = root.rebuilds;
    check();
    EXPECT_EQ(root.rebuilds, before);
    EXPECT_TRUE(updates->updateMessage().isEmpty());
    EXPECT_FALSE(updates->hasMandatoryUpdate());
}

TEST_F(UpdateRootTest, DisposedRootIgnoresTheAnswer)
{
    api.enqueue("GET", kConfigPath, ScriptedResponse::held(ScriptedResponse::json(
                                        200, configBody({.body = body, .forced = true, .minimumBuild = 165}))));
    QCoro::Task<void> running = updates->checkForMandatoryUpdate();
    ASSERT_TRUE(api.waitForHeld(1));
    root.mounted = false;
    api.releaseHeld();
    blockingWait(std::move(running));
    EXPECT_FALSE(updates->hasMandatoryUpdate());
    EXPECT_FALSE(state->updateRequired());
}

} // namespace
} // namespace vesk::test
