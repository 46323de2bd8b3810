#include "core/api/binding/backend_binding_bootstrap.h"
#include "core/api/binding/backend_binding_resolutions.h"
#include "core/api/routes/backend_route_state.h"
#include "core/api/tolvane_api.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "tests/core/api/binding/binding_envelopes.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::NginxLogEntry;
using test::NginxPeer;

NginxPeer::Options nginxOptions()
{
    NginxPeer::Options options;
    options.loggedHeaders = {"authorization", "x-vesk-session", "x-vesk-app-build", "x-vesk-app-channel",
                             "x-vesk-app-contract", "x-vesk-backend-revision"};
    options.serverConfig = R"(
    location /api/backend/ { default_type application/json; index envelope.json; }
    location /api/ { default_type application/json; return 200 '{"ok":true}'; }
)";
    return options;
}

QString failureOf(QCoro::Task<JsonObject> task)
{
    try {
        (void)blockingWait(std::move(task));
        return QStringLiteral("no failure");
    } catch (const VeskError& error) {
        return error.toString();
    }
}

TEST(BackendBindingNginxTest, ResolvedInstalledRewrittenAndSuspended)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    NginxPeer nginx(nginxOptions());
    QString error;
    ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
    const JsonObject envelope = test::signedBinding(test::bindingPayload(QStringLiteral("rel-2025-06"), 12));
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("api/backend/binding/resolve/envelope.json"), writeJson(envelope)));

    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    auto api = TolvaneApi::create(options);
    api->setToken(QStringLiteral("tok-9"));
    api->setSessionId(QStringLiteral("sess-9"));
    api->requireBackendBinding();

    FakeClock clock(Instant::fromSeconds(test::kBindingNowSeconds));
    auto secure = std::make_shared<InMemorySecureStore>();
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    BackendBindingBootstrap bootstrap(*BackendBindingVerifier::fromEnvironment(clock), secure,
                                      std::make_shared<BackendBindingResolutions>());
    std::weak_ptr<TolvaneApi> weak = api;
    BackendBindingBootstrap::Fetch fetch = [weak]() -> QCoro::Task<JsonObject> {
        return weak.lock()->getJson(BackendBindingBootstrap::resolvePath(test::bindingChannel(), test::kBindingBuild));
    };
    const VerifiedBackendBinding binding = blockingWait(bootstrap.resolve(
        test::bindingAppVersion(), test::kBindingBuild, test::bindingChannel(), fetch, preferences, api->baseUrl()));
    api->installBackendBinding(binding);

    EXPECT_EQ(blockingWait(api->getJson(QStringLiteral("/feed/"))).value(u"ok").toBool(), true);
    ASSERT_TRUE(nginx.waitForLogEntries(2));
    const QList<NginxLogEntry> log = nginx.accessLog();
    ASSERT_EQ(log.size(), 2);

    EXPECT_EQ(log[0].uri, QByteArray("/api/backend/binding/resolve/?channel=windows_installer&build=105&contract=1"));
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[0].named.value("authorization"), QByteArray());
    EXPECT_EQ(log[0].named.value("x-vesk-app-build"), QByteArray());

    EXPECT_EQ(log[1].uri, QByteArray("/api/_backend/rel-2025-06/feed/"));
    EXPECT_EQ(log[1].named.value("authorization"), QByteArray("Token tok-9"));
    EXPECT_EQ(log[1].named.value("x-vesk-session"), QByteArray("sess-9"));
    EXPECT_EQ(log[1].named.value("x-vesk-app-build"), QByteArray("105"));
    EXPECT_EQ(log[1].named.value("x-vesk-app-channel"), QByteArray("windows_installer"));
    EXPECT_EQ(log[1].named.value("x-vesk-app-contract"), QByteArray("1"));
    EXPECT_EQ(log[1].named.value("x-vesk-backend-revision"), QByteArray("12"));

    // What the bootstrap keeps for the next start.
    const QString key = BackendBindingBootstrap::resolutionKey(api->baseUrl(), test::bindingChannel(), test::kBindingBuild,
                                                               test::bindingAppVersion());
    EXPECT_EQ(secure->values.value(QStringLiteral("vesk.backend_binding.floor.v1:") + key), QStringLiteral("12"));
    EXPECT_EQ(preferences->getString(QStringLiteral("vesk.backend_binding.envelope.v1:") + key),
              std::optional<QString>(writeJsonString(envelope)));

    api->suspendBackendBinding();
    EXPECT_EQ(failureOf(api->getJson(QStringLiteral("/feed/"))), QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));
    // A backend-control request still goes out, so the next resolution can.
    EXPECT_EQ(blockingWait(api->getJson(QStringLiteral("/network/routes/manifest/"))).value(u"ok").toBool(), true);
    ASSERT_TRUE(nginx.waitForLogEntries(3));
    const QList<NginxLogEntry> after = nginx.accessLog();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[2].uri, QByteArray("/api/network/routes/manifest/"));
}

} // namespace
} // namespace vesk
