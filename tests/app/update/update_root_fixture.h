#pragma once

#include "app/root/root_parts.h"
#include "app/update/tolvane_app_updates.h"
#include "core/api/tolvane_api.h"
#include "core/app_update/app_info_bridge.h"
#include "core/app_update/app_update_service.h"
#include "core/app_update/windows_update_runtime.h"
#include "core/json/json_writer.h"
#include "core/state/app_state.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "engine/vesk_engine.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/app/support/fake_root_host.h"
#include "tests/core/app_update/update_test_support.h"
#include "tests/support/fake_service.h"

#include <QTemporaryDir>

#include "desktop/app_info_channel.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

// An AppState over in-memory stores, the API on the fake service
// (api.vesk.test), "tolvane/app_info" scripted with this folder, the real
// runtime, bridge and update service, and fake timers for the poll.
class UpdateRootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] static QByteArray configBody(const ReleaseSpec& spec);
    void publish(const ReleaseSpec& spec);
    void goOffline();
    [[nodiscard]] int configRequests() const;
    [[nodiscard]] int dialogsShown() const;
    void check(bool forceOptional = false, bool requireFresh = false);
    // The desktop program's own "tolvane/app_info" over the test's update
    // folder in place of the scripted one: it verifies an installer and
    // refuses to run it on this system.
    [[nodiscard]] std::unique_ptr<AppInfoChannel> serveTheHostsAppInfo();
    // Publishes the release (checked first when it is mandatory), downloads
    // and verifies its installer from a site on web.vesk.test and hands it
    // to the app_info channel.
    void downloadAndInstall(const ReleaseSpec& spec);

    const QByteArray body = installerBytes(4096);
    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    QTemporaryDir home;
    QString folder;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    AsyncRuntime asyncRuntime;
    QStringList spawnErrors;
    std::unique_ptr<AppState> state;
    VeskEngine engine;
    std::unique_ptr<ScriptedAppInfo> appInfo;
    std::shared_ptr<WindowsUpdateRuntime> runtime;
    std::shared_ptr<AppInfoBridge> bridge;
    std::shared_ptr<AppUpdateService> service;
    FakeUiHost navigator;
    FakeRootHost root;
    std::unique_ptr<TolvaneAppUpdates> updates;
};

} // namespace vesk::test
