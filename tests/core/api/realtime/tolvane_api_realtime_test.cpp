#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

VeskNetworkRoute route(const QString& id, int priority, const QString& host)
{
    return VeskNetworkRoute(id, priority, QUrl(QStringLiteral("https://%1/api").arg(host)),
                            QUrl(QStringLiteral("wss://%1/ws/events/").arg(host)));
}

VerifiedBackendBinding binding()
{
    VerifiedBackendBinding b;
    b.channel = QStringLiteral("windows_installer");
    b.releaseId = QStringLiteral("rel-7");
    b.build = 105;
    b.revision = 3;
    b.routes = {route(QStringLiteral("one"), 1, QStringLiteral("api.vesk.test")),
                route(QStringLiteral("two"), 2, QStringLiteral("api2.vesk.test"))};
    return b;
}

std::shared_ptr<TolvaneApi> makeApi()
{
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    return TolvaneApi::create(options);
}

QString failureOf(const std::function<void()>& action)
{
    try {
        action();
        return QStringLiteral("no failure");
    } catch (const VeskError& error) {
        return error.toString();
    }
}

TEST(TolvaneApiRealtimeTest, UriOfTheCurrentRouteAndItsBindingRewrite)
{
    auto api = makeApi();
    EXPECT_EQ(api->realtimeUri().toString(), QStringLiteral("wss://api.vesk.test/ws/events/"));

    api->requireBackendBinding();
    EXPECT_EQ(failureOf([&api] { (void)api->realtimeUri(); }),
              QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));

    api->installBackendBinding(binding());
    EXPECT_EQ(api->realtimeUri().toString(), QStringLiteral("wss://api.vesk.test/ws/_backend/rel-7/events/"));

    api->suspendBackendBinding();
    EXPECT_EQ(failureOf([&api] { (void)api->realtimeUri(); }),
              QStringLiteral("TolvaneApiException(503): backend_binding_unavailable"));
}

TEST(TolvaneApiRealtimeTest, RealtimeUrisMapBackToTheirRoutes)
{
    auto api = makeApi();
    api->installBackendBinding(binding());
    const auto idFor = [&api](const char* uri) { return api->routeForRealtimeUri(QUrl(QString::fromUtf8(uri))).id(); };
    EXPECT_EQ(idFor("wss://api2.vesk.test/ws/_backend/rel-7/events/"), QStringLiteral("two"));
    EXPECT_EQ(idFor("wss://api2.vesk.test/ws/_backend/rel-7/events"), QStringLiteral("two"));
    EXPECT_EQ(idFor("wss://API2.vesk.test:443/ws/_backend/rel-7/events/"), QStringLiteral("two"));
    EXPECT_EQ(idFor("wss://api2.vesk.test/ws/events/"), QStringLiteral("two"));
    // Another release, port, scheme or host: the current route.
    EXPECT_EQ(idFor("wss://api2.vesk.test/ws/_backend/rel-8/events/"), QStringLiteral("one"));
    EXPECT_EQ(idFor("wss://api2.vesk.test:8443/ws/_backend/rel-7/events/"), QStringLiteral("one"));
    EXPECT_EQ(idFor("ws://api2.vesk.test/ws/_backend/rel-7/events/"), QStringLiteral("one"));
    EXPECT_EQ(idFor("wss://elsewhere.vesk.test/ws/events/"), QStringLiteral("one"));
}

TEST(TolvaneApiRealtimeTest, WithoutABindingThePlainPathMatches)
{
    auto api = makeApi();
    EXPECT_EQ(api->routeForRealtimeUri(QUrl(QStringLiteral("wss://api.vesk.test/ws/events/"))).id(),
              QStringLiteral("bootstrap-primary"));
    EXPECT_EQ(api->routeForRealtimeUri(QUrl(QStringLiteral("wss://api.vesk.test/ws/_backend/rel-7/events/"))).id(),
              QStringLiteral("bootstrap-primary"));
}

TEST(TolvaneApiRealtimeTest, ReportsFeedTheRouteController)
{
    auto api = makeApi();
    api->installBackendBinding(binding());
    const QUrl first = api->realtimeUri();
    api->reportRealtimeFailure(first);
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("one")), 1);
    EXPECT_EQ(api->routeController().currentRoute().id(), QStringLiteral("two"));
    const QUrl second = api->realtimeUri();
    EXPECT_EQ(second.toString(), QStringLiteral("wss://api2.vesk.test/ws/_backend/rel-7/events/"));
    api->reportRealtimeFailure(second);
    api->reportRealtimeSuccess(QUrl(QStringLiteral("wss://api.vesk.test/ws/_backend/rel-7/events/")));
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("one")), 0);
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("two")), 1);
}

} // namespace
} // namespace vesk
