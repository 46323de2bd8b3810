#include "tests/app/update/update_root_fixture.h"

#include "core/util/async/blocking_wait.h"
#include "desktop/update_directory.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

namespace vesk::test {

namespace {
const QString kConfigPath = QStringLiteral("/api/public/config/");
}

void UpdateRootTest::SetUp()
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    ASSERT_TRUE(api.start()) << api.errorString().toStdString();
    ASSERT_TRUE(home.isValid());
    folder = updateDirectory(home.path()).value_or(QString());
    ASSERT_FALSE(folder.isEmpty());
    asyncRuntime.setSpawnErrorHook([this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            spawnErrors.append(QString::fromUtf8(e.what()));
        } catch (...) {
            spawnErrors.append(QStringLiteral("unknown"));
        }
    });
    AppStateServices services;
    services.preferences = preferences;
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
    services.timers = timers;
    services.clock = &clock;
    services.runtime = &asyncRuntime;
    state = std::make_unique<AppState>(std::move(services));
    // The start-up load with no session: afterwards the state is no longer loading.
    try {
        blockingWait(state->load());
    } catch (...) {
    }
    ASSERT_FALSE(state->loading());

    appInfo = std::make_unique<ScriptedAppInfo>(engine.messenger());
    appInfo->answerInfo(desktopInfo(folder));
    runtime = WindowsUpdateRuntime::create({.httpClients = {}, .timers = timers});
    bridge = std::make_shared<AppInfoBridge>(&engine.messenger(), runtime);
    service = std::make_shared<AppUpdateService>(AppUpdateServiceOptions{
        .api = state->api(), .bridge = bridge, .preferences = preferences, .clock = &clock, .timers = timers});
    root.appState = state.get();
    root.navigator = &navigator;
    updates = std::make_unique<TolvaneAppUpdates>(
        root, TolvaneAppUpdatesOptions{.service = service, .bridge = bridge, .backendBinding = {}, .timers = timers,
                                       .consumeInitialAppUpdateOpen = {}});
}

void UpdateRootTest::TearDown()
{
    if (runtime) {
        blockingWait(runtime->whenDownloadEnds());
    }
    if (updates) {
        updates->dispose();
    }
    EXPECT_TRUE(spawnErrors.isEmpty()) << spawnErrors.join(u'\n').toStdString();
}

QByteArray UpdateRootTest::configBody(const ReleaseSpec& spec)
{
    JsonObject config;
    config.insert(QStringLiteral("app_release"), JsonValue(releasePolicy(spec)));
    return writeJson(JsonValue(config));
}

void UpdateRootTest::publish(const ReleaseSpec& spec)
{
    api.on("GET", kConfigPath, ScriptedResponse::json(200, configBody(spec)));
}

void UpdateRootTest::goOffline()
{
    api.on("GET", kConfigPath, ScriptedResponse::text(404, "gone"));
}

int UpdateRootTest::configRequests() const
{
    return int(api.requestsTo(kConfigPath).size());
}

int UpdateRootTest::dialogsShown() const
{
    int shown = 0;
    for (const FakeUiHost::Call& call : navigator.calls()) {
        if (call.operation == u"push" && call.request.name == u"OptionalAppUpdateDialog") {
            ++shown;
        }
    }
    return shown;
}

void UpdateRootTest::check(bool forceOptional, bool requireFresh)
{
    blockingWait(updates->checkForMandatoryUpdate(forceOptional, requireFresh));
}

std::unique_ptr<AppInfoChannel> UpdateRootTest::serveTheHostsAppInfo()
{
    appInfo.reset();
    return std::make_unique<AppInfoChannel>(
        engine.messenger(), AppInfoSources{.updateDirectory = [this] { return std::optional(folder); }, .systemProxy = {}});
}

void UpdateRootTest::downloadAndInstall(const ReleaseSpec& spec)
{
    FakeService site{FakeService::Options{.host = QStringLiteral("web.vesk.test")}};
    ASSERT_TRUE(site.start());
    site.on("GET", QStringLiteral("/download/") + kInstallerName, ScriptedResponse::text(200, spec.body));
    publish(spec);
    ASSERT_TRUE(blockingWait(bridge->read()).has_value());
    if (spec.forced) {
        check();
        ASSERT_TRUE(updates->mandatoryUpdate().has_value());
    }
    const AppUpdateOffer offer = offerFor(spec);
    blockingWait(updates->startOrInstallUpdate(offer));
    ASSERT_TRUE(waitUntil([&] { return runtime->progress().ready(); }));
    clock.advance(TolvaneAppUpdates::kProgressPollMicros);
    ASSERT_TRUE(waitUntil([&] { return updates->updateProgress().ready(); }));
    blockingWait(updates->installDownloadedUpdate());
}

} // namespace vesk::test
