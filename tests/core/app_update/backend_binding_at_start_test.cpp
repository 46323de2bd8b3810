#include "core/api/binding/backend_binding_bootstrap.h"
#include "core/api/routes/backend_route_state.h"
#include "core/api/tolvane_api.h"
#include "core/app_update/app_info_bridge.h"
#include "core/app_update/backend_binding_at_start.h"
#include "core/app_update/windows_update_runtime.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"
#include "engine/vesk_engine.h"
#include "tests/core/api/binding/binding_envelopes.h"
#include "tests/core/app_update/update_test_support.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

const QString kResolvePath = QStringLiteral("/api/backend/binding/resolve/");

class BindingAtStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        api = TolvaneApi::create(options);
        binding = std::make_shared<BackendBindingAtStart>(BackendBindingAtStartOptions{
            .updateRequired = [this] { return updateRequired; },
            .api = api,
            .preferences = preferences,
            .secureStore = secure,
            .bridge = std::make_shared<AppInfoBridge>(&engine.messenger(), WindowsUpdateRuntime::create()),
            .resolutions = {},
            .clock = &clock});
    }

    void installedAs(qint64 build, const QString& version)
    {
        QVariantMap info = test::desktopInfo(QStringLiteral("/nonexistent"), build);
        info[QStringLiteral("version")] = version;
        appInfo.answerInfo(info);
    }

    [[nodiscard]] bool prepare() { return blockingWait(binding->prepareBackendBinding()); }
    [[nodiscard]] bool required() const { return api->backendRouteState().required; }

    FakeService service;
    std::shared_ptr<TolvaneApi> api;
    VeskEngine engine;
    test::ScriptedAppInfo appInfo{engine.messenger()};
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    FakeClock clock{Instant::fromSeconds(test::kBindingNowSeconds)};
    bool updateRequired = false;
    std::shared_ptr<BackendBindingAtStart> binding;
};

TEST_F(BindingAtStartTest, BuildBelow102NeedsNoBinding)
{
    installedAs(101, QStringLiteral("1.4.1"));
    EXPECT_TRUE(prepare());
    EXPECT_FALSE(required());
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(binding->backendBindingBootstrap());
}

TEST_F(BindingAtStartTest, NoInstallationInfoRequiresTheBindingAndAnswersFalse)
{
    appInfo.failInfo(QStringLiteral("app_info_unavailable"), QStringLiteral("Windows update directory is unavailable"));
    EXPECT_FALSE(prepare());
    EXPECT_TRUE(required());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(BindingAtStartTest, MandatoryUpdateInForceAnswersTrueAtOnce)
{
    updateRequired = true;
    installedAs(test::kBindingBuild, test::bindingAppVersion());
    EXPECT_TRUE(prepare());
    EXPECT_EQ(appInfo.calls(QStringLiteral("getInfo")), 0);
    EXPECT_FALSE(required());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(BindingAtStartTest, ResolvedBindingIsInstalledAndOverlappingPreparationsShareOneRequest)
{
    installedAs(test::kBindingBuild, test::bindingAppVersion());
    const JsonObject envelope = test::signedBinding(test::bindingPayload(QStringLiteral("rel-1"), 9));
    service.on("GET", kResolvePath, ScriptedResponse::json(200, writeJson(JsonValue(envelope))));
    QCoro::Task<bool> first = binding->prepareBackendBinding();
    QCoro::Task<bool> second = binding->prepareBackendBinding();
    EXPECT_TRUE(blockingWait(std::move(first)));
    EXPECT_TRUE(blockingWait(std::move(second)));
    const auto resolves = service.requestsTo(kResolvePath);
    ASSERT_EQ(resolves.size(), 1);
    EXPECT_EQ(resolves[0].rawQuery, QByteArray("channel=windows_installer&build=105&contract=1"));
    ASSERT_TRUE(api->backendRouteState().binding.has_value());
    EXPECT_EQ(api->backendRouteState().binding->releaseId, QStringLiteral("rel-1"));
    EXPECT_TRUE(binding->backendBindingBootstrap());
}

TEST_F(BindingAtStartTest, DenialAnswersFalseAndLeavesTheClientBlocked)
{
    installedAs(test::kBindingBuild, test::bindingAppVersion());
    service.on("GET", kResolvePath, ScriptedResponse::json(403, R"({"detail":"backend_binding_not_available"})"));
    EXPECT_FALSE(prepare());
    EXPECT_TRUE(required());
    EXPECT_FALSE(api->backendRouteState().binding.has_value());
}

} // namespace
} // namespace vesk
