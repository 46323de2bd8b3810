#include "core/api/tolvane_api.h"
#include "core/app_update/app_info_bridge.h"
#include "core/app_update/app_update_service.h"
#include "core/app_update/windows_update_runtime.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "engine/vesk_engine.h"
#include "tests/core/app_update/update_test_support.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

constexpr qint64 kHour = 3'600'000'000;
const QString kPolicyKey = QString::fromUtf16(AppUpdateService::kPolicyKey);
const QString kConfigPath = QStringLiteral("/api/public/config/");

class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        api = TolvaneApi::create(options);
        // No update folder: a start that gets past the checks is refused by the runtime.
        appInfo.answerInfo(test::desktopInfo(QString()));
        updates = std::make_shared<AppUpdateService>(AppUpdateServiceOptions{
            .api = api, .bridge = bridge, .preferences = preferences, .clock = &clock, .timers = timers});
    }

    void publish(const JsonObject& release)
    {
        JsonObject config;
        config.insert(QStringLiteral("app_release"), JsonValue(release));
        config.insert(QStringLiteral("other"), JsonValue(true));
        service.on("GET", kConfigPath, ScriptedResponse::json(200, writeJson(JsonValue(config))));
    }
    void goOffline() { service.on("GET", kConfigPath, ScriptedResponse::text(404, "gone")); }

    [[nodiscard]] std::optional<AppUpdateOffer> check(bool requireFresh = false)
    {
        return blockingWait(updates->check(requireFresh));
    }

    FakeService service;
    std::shared_ptr<TolvaneApi> api;
    VeskEngine engine;
    test::ScriptedAppInfo appInfo{engine.messenger()};
    std::shared_ptr<AppInfoBridge> bridge =
        std::make_shared<AppInfoBridge>(&engine.messenger(), WindowsUpdateRuntime::create());
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::shared_ptr<AppUpdateService> updates;
    const QByteArray body = test::installerBytes(64);
};

TEST_F(UpdateServiceTest, FetchedPolicyIsCachedWithItsTime)
{
    publish(test::releasePolicy({.body = body}));
    const std::optional<AppUpdateOffer> offer = check();
    ASSERT_TRUE(offer.has_value());
    EXPECT_FALSE(offer->isMandatory());
    EXPECT_EQ(offer->installerSizeBytes, 64);
    const JsonObject stored = parseJson(preferences->getString(kPolicyKey).value_or(QString()).toUtf8()).toObject();
    EXPECT_EQ(stored.value(u"fetched_at_ms").toInt(), clock.now().millis());
    EXPECT_EQ(writeJson(stored.value(u"release")), writeJson(JsonValue(test::releasePolicy({.body = body}))));
}

struct StaleCase {
    const char* name;
    bool mandatory;
    qint64 age;
    bool offered;
};

TEST_F(UpdateServiceTest, FailedFetchFallsBackToTheCacheByAge)
{
    const StaleCase cases[] = {
        {"optional, 23 h", false, 23 * kHour, true},
        {"optional, just 24 h", false, 24 * kHour, true},
        {"optional, 30 h", false, 30 * kHour, false},
        {"mandatory, 30 h", true, 30 * kHour, true},
    };
    for (const StaleCase& c : cases) {
        publish(test::releasePolicy({.body = body, .forced = c.mandatory, .minimumBuild = c.mandatory ? 165 : 0}));
        ASSERT_TRUE(check().has_value()) << c.name;
        goOffline();
        clock.advance(c.age);
        const std::optional<AppUpdateOffer> offer = check();
        EXPECT_EQ(offer.has_value(), c.offered) << c.name;
        if (offer) {
            EXPECT_EQ(offer->isMandatory(), c.mandatory) << c.name;
        }
        // A caller that needs a fresh answer gets the failure instead.
        EXPECT_ANY_THROW((void)check(true)) << c.name;
        EXPECT_TRUE(preferences->contains(kPolicyKey)) << c.name;
    }
}

TEST_F(UpdateServiceTest, WithoutCacheTheFailureReachesTheCaller)
{
    goOffline();
    EXPECT_ANY_THROW((void)check());
    preferences->setString(kPolicyKey, QStringLiteral("  "));
    EXPECT_ANY_THROW((void)check());
}

TEST_F(UpdateServiceTest, EmptyOrMissingReleaseRemovesTheCache)
{
    for (const QByteArray& config : {QByteArray(R"({"app_release":{}})"), QByteArray(R"({"other":1})"),
                                     QByteArray(R"({"app_release":[1]})")}) {
        publish(test::releasePolicy({.body = body}));
        ASSERT_TRUE(check().has_value());
        service.on("GET", kConfigPath, ScriptedResponse::json(200, config));
        EXPECT_FALSE(check().has_value()) << config.constData();
        EXPECT_FALSE(preferences->contains(kPolicyKey)) << config.constData();
    }
}

TEST_F(UpdateServiceTest, UnreadableCacheIsRemovedAndGivesNoOffer)
{
    goOffline();
    for (const char* stored : {"not json", R"({"fetched_at_ms":0,"release":{"a":1}})", R"({"fetched_at_ms":5,"release":{}})",
                               R"({"fetched_at_ms":99999999999999999,"release":{"a":1}})"}) {
        preferences->setString(kPolicyKey, QString::fromLatin1(stored));
        EXPECT_FALSE(check().has_value()) << stored;
        EXPECT_FALSE(preferences->contains(kPolicyKey)) << stored;
    }
}

TEST_F(UpdateServiceTest, NoInstallationMeansNoOfferAndNoRequest)
{
    appInfo.failInfo(QStringLiteral("app_info_unavailable"), QStringLiteral("Windows update directory is unavailable"));
    publish(test::releasePolicy({.body = body}));
    EXPECT_FALSE(check().has_value());
    EXPECT_TRUE(service.requestsTo(kConfigPath).isEmpty());
}

TEST_F(UpdateServiceTest, OptionalPromptComesBackAfterExactly24Hours)
{
    publish(test::releasePolicy({.body = body}));
    const AppUpdateOffer offer = *check();
    EXPECT_TRUE(blockingWait(updates->shouldPromptOptional(offer)));
    blockingWait(updates->deferOptional(offer));
    EXPECT_EQ(preferences->getInt(offer.promptKey()), clock.now().millis());
    clock.advance(24 * kHour - 60'000'000);
    EXPECT_FALSE(blockingWait(updates->shouldPromptOptional(offer)));
    EXPECT_TRUE(blockingWait(updates->shouldPromptOptional(offer, true)));
    clock.advance(60'000'000);
    EXPECT_TRUE(blockingWait(updates->shouldPromptOptional(offer)));

    // A mandatory offer is always proposed and never deferred.
    publish(test::releasePolicy({.body = body, .forced = true, .minimumBuild = 165}));
    const AppUpdateOffer mandatory = *check();
    ASSERT_TRUE(mandatory.isMandatory());
    preferences->remove(mandatory.promptKey());
    blockingWait(updates->deferOptional(mandatory));
    EXPECT_FALSE(preferences->contains(mandatory.promptKey()));
}

TEST_F(UpdateServiceTest, StartAndInstallConfirmTheOfferIsStillPublished)
{
    publish(test::releasePolicy({.body = body}));
    const AppUpdateOffer offer = *check();
    publish(test::releasePolicy({.body = test::installerBytes(65)}));
    const AppUpdateProgress started = blockingWait(updates->startUpdate(offer));
    EXPECT_EQ(started.message, QStringLiteral(
        "Не удалось подтвердить актуальность обновления. Проверьте подключение и повторите попытку."));
    const AppUpdateProgress installed = blockingWait(updates->installUpdate(offer));
    EXPECT_EQ(installed.message, QStringLiteral("Эта версия больше не опубликована. Проверьте обновления ещё раз."));

    // Still published: the start reaches the runtime, which has no folder here.
    publish(test::releasePolicy({.body = body}));
    EXPECT_EQ(blockingWait(updates->startUpdate(offer)).message, QStringLiteral("Безопасная загрузка обновления недоступна."));
    EXPECT_EQ(blockingWait(updates->installUpdate(offer)).message,
              QStringLiteral("Сначала дождитесь окончания загрузки обновления."));
}

} // namespace
} // namespace vesk
