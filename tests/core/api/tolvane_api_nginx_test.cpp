#include "core/api/manifest/vesk_route_bootstrap.h"
#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/async/with_timeout.h"
#include "core/util/clock.h"
#include "tests/core/api/envelope_signer.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/wait_until.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::EnvelopeSigner;
using test::NginxLogEntry;
using test::NginxPeer;

const QList<QByteArray> kLogged{"authorization", "x-vesk-session", "user-agent", "accept", "accept-encoding",
                                "x-vesk-feed-format", "content-type", "x-vesk-app-build", "x-vesk-app-channel",
                                "x-vesk-app-contract", "x-vesk-backend-revision", "x-vesk-playback-capabilities",
                                "x-vesk-client-platform", "accept-language", "connection"};

NginxPeer::Options nginxOptions()
{
    NginxPeer::Options options;
    options.loggedHeaders = kLogged;
    options.serverConfig = R"(
    location = /api/moved/ { return 302 https://api.vesk.test/api/elsewhere/; }
    location = /api/broken/ { default_type text/html; return 502 '<!DOCTYPE html><html><body>bad gateway</body></html>'; }
    location /api/cap/ { default_type application/json; }
    location = /api/chunked/64/ { default_type application/json; echo -n '{"a":"'; echo -n '________________________________________________________'; echo -n '"}'; }
    location = /api/chunked/65/ { default_type application/json; echo -n '{"a":"'; echo -n '_________________________________________________________'; echo -n '"}'; }
    location /api/network/ { default_type application/json; index envelope.json; }
    location /api/ { default_type application/json; return 200 '{"ok":true}'; }
)";
    return options;
}

// Well under the client's own 45 s request deadline, so a stalled exchange
// shows as this time-out rather than as the client's.
constexpr qint64 kWaitBoundMicros = 15'000'000;

// Waits for the task (bounded), rethrowing its error.
template<typename T>
T awaitBounded(QCoro::Task<T> task)
{
    QtTimerSource timers;
    return blockingWait(withTimeout(std::move(task), kWaitBoundMicros, timers, QStringLiteral("test wait bound")));
}

QString outcomeOf(QCoro::Task<JsonObject> task)
{
    try {
        const JsonObject object = awaitBounded(std::move(task));
        return QString::fromUtf8(writeJson(object));
    } catch (const VeskError& error) {
        return error.toString();
    }
}

class TolvaneApiNginxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::networkIsolated()) {
            GTEST_SKIP() << test::isolationSkipReason();
        }
        QString error;
        ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
        secure = std::make_shared<InMemorySecureStore>();
        preferences = std::make_shared<InMemoryPreferencesStore>();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.maxJsonBytes = 64;
        options.secureStore = secure;
        api = TolvaneApi::create(options);
    }

    [[nodiscard]] NginxLogEntry entryFor(const QByteArray& uri) const
    {
        for (const NginxLogEntry& entry : nginx.accessLog()) {
            if (entry.uri == uri) {
                return entry;
            }
        }
        return {};
    }

    void serveManifest(qint64 sequence)
    {
        const qint64 now = SystemClock::system().now().seconds();
        const JsonObject envelope = EnvelopeSigner::envelope(EnvelopeSigner::manifestPayload(sequence, now - 10, now + 3600));
        ASSERT_TRUE(nginx.writeFile(QStringLiteral("api/network/routes/manifest/envelope.json"), writeJson(envelope)));
    }

    static QString cachedEnvelope(qint64 sequence)
    {
        const qint64 now = SystemClock::system().now().seconds();
        QByteArray payload = EnvelopeSigner::manifestPayload(sequence, now - 10, now + 3600);
        payload.replace("api2.vesk.test", "r7.vesk.test");
        return QString::fromUtf8(writeJson(EnvelopeSigner::envelope(payload)));
    }

    [[nodiscard]] QStringList routeIds() const
    {
        QStringList ids;
        for (const VeskNetworkRoute& route : api->routeController().knownRoutes()) {
            ids.append(route.id());
        }
        return ids;
    }

    NginxPeer nginx{nginxOptions()};
    std::shared_ptr<InMemorySecureStore> secure;
    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<TolvaneApi> api;
};

TEST_F(TolvaneApiNginxTest, HeaderTableAsNginxLogsIt)
{
    api->setToken(QStringLiteral("abc123"));
    api->setSessionId(QStringLiteral(" s-1 "));
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/feed/"))), QStringLiteral("{\"ok\":true}"));
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/public/config/"))), QStringLiteral("{\"ok\":true}"));
    EXPECT_EQ(outcomeOf(api->postJson(QStringLiteral("/auth/flow-stage/"))), QStringLiteral("{\"ok\":true}"));
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/live/streams/"))), QStringLiteral("{\"ok\":true}"));
    api->setAuthScheme(QStringLiteral("Bearer"));
    api->setToken(QStringLiteral("Custom value"));
    api->backendRouteState().required = true;
    VerifiedBackendBinding binding;
    binding.channel = QStringLiteral("windows_installer");
    binding.releaseId = QStringLiteral("rel-7");
    binding.build = 261;
    binding.revision = 4;
    api->backendRouteState().binding = binding;
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/api/feed/"))), QStringLiteral("{\"ok\":true}"));
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/public/config/?v=2"))), QStringLiteral("{\"ok\":true}"));
    ASSERT_TRUE(nginx.waitForLogEntries(6));

    const NginxLogEntry feed = entryFor("/api/feed/");
    EXPECT_EQ(feed.named.value("authorization"), QByteArray("Token abc123"));
    EXPECT_EQ(feed.named.value("x-vesk-session"), QByteArray("s-1"));
    EXPECT_EQ(feed.named.value("user-agent"), QByteArray("VeskMobile/0.1"));
    EXPECT_EQ(feed.named.value("accept"), QByteArray("application/json"));
    // Nothing beyond the request's own fields: no language, encoding or connection wishes.
    EXPECT_EQ(feed.named.value("accept-encoding"), QByteArray());
    EXPECT_EQ(feed.named.value("accept-language"), QByteArray());
    EXPECT_EQ(feed.named.value("connection"), QByteArray());
    EXPECT_EQ(feed.named.value("x-vesk-feed-format"), QByteArray("compact"));
    EXPECT_EQ(feed.named.value("x-vesk-app-build"), QByteArray());
    EXPECT_EQ(feed.named.value("x-vesk-playback-capabilities"), QByteArray());

    const NginxLogEntry config = entryFor("/api/public/config/");
    EXPECT_EQ(config.named.value("authorization"), QByteArray());
    EXPECT_EQ(config.named.value("x-vesk-session"), QByteArray());
    const NginxLogEntry flow = entryFor("/api/auth/flow-stage/");
    EXPECT_EQ(flow.method, QByteArray("POST"));
    EXPECT_EQ(flow.named.value("authorization"), QByteArray());
    EXPECT_EQ(flow.named.value("x-vesk-feed-format"), QByteArray());
    EXPECT_EQ(flow.named.value("content-type"), QByteArray("application/json"));

    const NginxLogEntry live = entryFor("/api/live/streams/");
    EXPECT_EQ(live.named.value("x-vesk-playback-capabilities"), QByteArray("archive-hls-ts-v1"));
    EXPECT_EQ(live.named.value("x-vesk-client-platform"), QByteArray("windows"));

    const NginxLogEntry bound = entryFor("/api/_backend/rel-7/feed/");
    EXPECT_EQ(bound.named.value("authorization"), QByteArray("Custom value"));
    EXPECT_EQ(bound.named.value("x-vesk-app-build"), QByteArray("261"));
    EXPECT_EQ(bound.named.value("x-vesk-app-channel"), QByteArray("windows_installer"));
    EXPECT_EQ(bound.named.value("x-vesk-app-contract"), QByteArray("1"));
    EXPECT_EQ(bound.named.value("x-vesk-backend-revision"), QByteArray("4"));
    // A backend-control GET while a binding is required: no authorisation, no binding headers.
    const NginxLogEntry control = entryFor("/api/public/config/?v=2");
    EXPECT_EQ(control.named.value("authorization"), QByteArray());
    EXPECT_EQ(control.named.value("x-vesk-session"), QByteArray());
    EXPECT_EQ(control.named.value("x-vesk-app-build"), QByteArray());
}

TEST_F(TolvaneApiNginxTest, CapsAndHtmlErrorPages)
{
    const QByteArray exact = R"({"a":")" + QByteArray(56, 'x') + R"("})";
    const QByteArray over = R"({"a":")" + QByteArray(57, 'x') + R"("})";
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("api/cap/64.json"), exact));
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("api/cap/65.json"), over));
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/cap/64.json"))), QString::fromUtf8(exact));
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/cap/65.json"))), QStringLiteral("TolvaneApiException(0): Response is too large"));
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/broken/"))), QStringLiteral("TolvaneApiException(502): html_response"));
    ASSERT_TRUE(nginx.waitForLogEntries(4));
    // The 502 was retried once, as a GET should be.
    int broken = 0;
    for (const NginxLogEntry& entry : nginx.accessLog()) {
        broken += entry.uri == "/api/broken/" ? 1 : 0;
    }
    EXPECT_EQ(broken, 2);
}

// The echo module answers in chunks with no Content-Length: only the counted
// cap can catch the 65th byte.
TEST_F(TolvaneApiNginxTest, CountedCapOnChunkedAnswers)
{
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/chunked/64/"))).toStdString(),
              R"({"a":")" + std::string(56, '_') + R"("})");
    EXPECT_EQ(outcomeOf(api->getJson(QStringLiteral("/chunked/65/"))).toStdString(),
              "TolvaneApiException(0): Response is too large");
    ASSERT_TRUE(nginx.waitForLogEntries(2));
}

TEST_F(TolvaneApiNginxTest, RedirectReachesTheCallerUnfollowedWithItsBody)
{
    // nginx's own 302 page is larger than the fixture's 64-byte cap.
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    options.secureStore = secure;
    const std::shared_ptr<TolvaneApi> plain = TolvaneApi::create(options);

    QString outcome;
    JsonObject data;
    try {
        awaitBounded(plain->getJson(QStringLiteral("/moved/")));
        outcome = QStringLiteral("followed");
    } catch (const TolvaneApiException& error) {
        outcome = error.toString();
        data = error.data();
    } catch (const VeskError& error) {
        outcome = error.toString();
    }
    EXPECT_EQ(outcome.toStdString(), "TolvaneApiException(302): html_response");
    EXPECT_EQ(writeJson(data).toStdString(), R"({"error":"html_response"})");
    EXPECT_EQ(outcomeOf(plain->getJson(QStringLiteral("/feed/"))).toStdString(), R"({"ok":true})");
    ASSERT_TRUE(nginx.waitForLogEntries(2));

    const QList<NginxLogEntry> log = nginx.accessLog();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0).uri, QByteArray("/api/moved/"));
    EXPECT_EQ(log.at(0).status, 302);
    EXPECT_EQ(log.at(1).uri, QByteArray("/api/feed/"));
    // The 302's body was read to its end, so its connection went back to the pool.
    EXPECT_EQ(log.at(1).connection, log.at(0).connection);
}

TEST_F(TolvaneApiNginxTest, CachedManifestInstallsAndBackgroundRefreshInstallsANewerOne)
{
    preferences->values.insert(VeskRouteBootstrap::kCachedEnvelopeKey.toString(), cachedEnvelope(3));
    serveManifest(5);
    awaitBounded(api->initializeNetworkRoutes(preferences));
    ASSERT_EQ(routeIds(), (QStringList{QStringLiteral("bootstrap-primary"), QStringLiteral("route-0")}));
    EXPECT_EQ(api->routeController().knownRoutes().at(1).apiBaseUrl().host(), QStringLiteral("r7.vesk.test"));
    awaitBounded(api->routeBootstrap().whenRefreshed());
    EXPECT_EQ(api->routeController().installedSequence(), 5);
    ASSERT_EQ(api->routeController().knownRoutes().size(), 2);
    EXPECT_EQ(api->routeController().knownRoutes().at(1).apiBaseUrl().host(), QStringLiteral("api2.vesk.test"));
    EXPECT_EQ(secure->values.value(QStringLiteral("vesk.network_routes.sequence.v1")), QStringLiteral("5"));
    EXPECT_TRUE(preferences->getString(VeskRouteBootstrap::kCachedEnvelopeKey.toString())
                    .value_or(QString())
                    .contains(QStringLiteral("payload")));
    ASSERT_TRUE(nginx.waitForLogEntries(1));
    const NginxLogEntry fetch = entryFor("/api/network/routes/manifest/");
    EXPECT_EQ(fetch.named.value("user-agent"), QByteArray("VeskClient/0.1"));
    EXPECT_EQ(fetch.named.value("authorization"), QByteArray());
}

TEST_F(TolvaneApiNginxTest, ReplayedLowerSequenceIsRefused)
{
    secure->values.insert(QStringLiteral("vesk.network_routes.sequence.v1"), QStringLiteral("6"));
    preferences->values.insert(VeskRouteBootstrap::kCachedEnvelopeKey.toString(), cachedEnvelope(4));
    serveManifest(5);
    awaitBounded(api->initializeNetworkRoutes(preferences));
    awaitBounded(api->routeBootstrap().whenRefreshed());
    EXPECT_EQ(routeIds(), QStringList{QStringLiteral("bootstrap-primary")});
    EXPECT_EQ(secure->values.value(QStringLiteral("vesk.network_routes.sequence.v1")), QStringLiteral("6"));
    // The refused cached envelope is removed.
    EXPECT_FALSE(preferences->values.contains(VeskRouteBootstrap::kCachedEnvelopeKey.toString()));
    ASSERT_TRUE(nginx.waitForLogEntries(1));
}

TEST_F(TolvaneApiNginxTest, DamagedFloorDisablesCacheAndFetch)
{
    for (const QString& damaged : {QStringLiteral("abc"), QStringLiteral("-1")}) {
        secure->values.insert(QStringLiteral("vesk.network_routes.sequence.v1"), damaged);
        preferences->values.insert(VeskRouteBootstrap::kCachedEnvelopeKey.toString(), cachedEnvelope(3));
        serveManifest(5);
        awaitBounded(api->initializeNetworkRoutes(preferences));
        awaitBounded(api->routeBootstrap().whenRefreshed());
        EXPECT_EQ(routeIds(), QStringList{QStringLiteral("bootstrap-primary")});
        EXPECT_TRUE(preferences->values.contains(VeskRouteBootstrap::kCachedEnvelopeKey.toString()));
    }
    secure->failReads = true;
    awaitBounded(api->initializeNetworkRoutes(preferences));
    awaitBounded(api->routeBootstrap().whenRefreshed());
    EXPECT_EQ(routeIds(), QStringList{QStringLiteral("bootstrap-primary")});
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(nginx.accessLog().isEmpty());
}

} // namespace
} // namespace vesk
