#include "core/api/api_base_url.h"
#include "core/api/routes/verified_route_manifest.h"
#include "core/api/routes/vesk_network_route.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/routes/vesk_route_trust_policy.h"
#include "core/json/json_parser.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

const VeskRouteTrustPolicy& policy()
{
    static const VeskRouteTrustPolicy instance(QStringList{QStringLiteral(" .Vesk.Test "), QString()});
    return instance;
}

struct HostCase {
    const char* host;
    bool allowed;
};

class TrustPolicyTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(TrustPolicyTest, AllowsOnlyHostsUnderTheSuffix)
{
    EXPECT_EQ(policy().allowsHost(QString::fromLatin1(GetParam().host)), GetParam().allowed) << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrustPolicyTest,
                         ::testing::Values(HostCase{"vesk.test", true}, HostCase{"api.vesk.test", true},
                                           HostCase{"API.Vesk.Test.", true}, HostCase{"evilvesk.test", false},
                                           HostCase{"vesk.test.evil", false}, HostCase{"127.0.0.1", false},
                                           HostCase{"::1", false}, HostCase{"localhost", false},
                                           HostCase{"a.localhost", false}, HostCase{"x.local", false},
                                           HostCase{"x.internal", false}, HostCase{"", false}));

JsonObject entry(const QByteArray& json)
{
    return parseJson(json).toObject();
}

struct RouteCase {
    const char* json;
    const char* error; // nullptr: accepted
};

class RouteReaderTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteReaderTest, ReadsOrRefusesWithTheFixedMessage)
{
    const RouteCase& c = GetParam();
    if (c.error == nullptr) {
        EXPECT_NO_THROW((void)VeskNetworkRoute::fromJson(entry(c.json), policy())) << c.json;
        return;
    }
    try {
        (void)VeskNetworkRoute::fromJson(entry(c.json), policy());
        FAIL() << "accepted " << c.json;
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), QString::fromLatin1(c.error)) << c.json;
    }
}

#define API "\"api_base_url\":\"https://a.vesk.test/api\""
#define WS "\"realtime_url\":\"wss://a.vesk.test/ws/events/\""

INSTANTIATE_TEST_SUITE_P(
    Entries, RouteReaderTest,
    ::testing::Values(RouteCase{R"({"id":"Main-1","priority":10000,)" API "," WS "}", nullptr},
                      RouteCase{R"({"id":"m","priority":10001,)" API "," WS "}", "Invalid route priority"},
                      RouteCase{R"({"id":"m","priority":1.0,)" API "," WS "}", "Invalid route priority"},
                      RouteCase{R"({"id":"m","priority":-1,)" API "," WS "}", "Invalid route priority"},
                      RouteCase{R"({"id":"1m","priority":1,)" API "," WS "}", "Invalid route id"},
                      RouteCase{R"({"priority":1,)" API "," WS "}", "Invalid route id"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://a.vesk.test:443/api/",)" WS "}", nullptr},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://a.vesk.test.:443/api",)" WS "}", nullptr},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://a.vesk.test:8443/api",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://u@a.vesk.test/api",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://a.vesk.test/api?x=1",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://a.vesk.test/api#f",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://a.vesk.test/api/v2",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"http://a.vesk.test/api",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://127.0.0.1/api",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://localhost/api",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://x.local/api",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,"api_base_url":"https://avesk.test/api",)" WS "}", "Invalid API route"},
                      RouteCase{R"({"id":"m","priority":1,)" API ",\"realtime_url\":\"https://a.vesk.test/ws/events/\"}", "Invalid realtime route"},
                      RouteCase{R"({"id":"m","priority":1,)" API ",\"realtime_url\":\"wss://a.vesk.test/ws\"}", "Invalid realtime route"}));

TEST(VeskNetworkRoute, PrimaryRouteAndJoins)
{
    const VeskNetworkRoute primary = VeskNetworkRoute::primary(QStringLiteral("https://api.vesk.test/api"));
    EXPECT_EQ(primary.id(), QStringLiteral("bootstrap-primary"));
    EXPECT_EQ(primary.priority(), -1);
    EXPECT_EQ(primary.realtimeUrl().toString(), QStringLiteral("wss://api.vesk.test/ws/events/"));
    EXPECT_EQ(primary.apiUri(u"/api/network/routes/manifest/").toString(),
              QStringLiteral("https://api.vesk.test/api/network/routes/manifest/"));
    EXPECT_EQ(primary.apiUri(u" feed/?page=2").toString(), QStringLiteral("https://api.vesk.test/api/feed/?page=2"));
    EXPECT_EQ(primary.realtimeFor(u"/ws/events"), primary.realtimeUrl());
    EXPECT_EQ(primary.realtimeFor(u"ws/other/").path(), QStringLiteral("/ws/other/"));
    EXPECT_THROW((void)VeskNetworkRoute::primary(QStringLiteral("https://api.vesk.test:8443/api")), ArgumentError);
}

VeskNetworkRoute route(const char* id, const char* host)
{
    return VeskNetworkRoute(QString::fromLatin1(id), 1,
                            QUrl(QStringLiteral("https://%1/api").arg(QString::fromLatin1(host))),
                            QUrl(QStringLiteral("wss://%1/ws/events/").arg(QString::fromLatin1(host))));
}

TEST(VeskRouteController, QuarantineDoublesToTwoHundredFortySecondsAndSuccessResets)
{
    FakeClock clock;
    VeskRouteController controller(QStringLiteral("https://api.vesk.test/api"), clock);
    const VeskNetworkRoute primary = controller.primaryRoute();
    const qint64 expected[] = {15, 30, 60, 120, 240, 240};
    for (const qint64 seconds : expected) {
        controller.markFailure(primary);
        EXPECT_EQ(controller.quarantineRemainingMicros(primary.id()), seconds * 1'000'000);
    }
    clock.advance(239'000'000);
    EXPECT_EQ(controller.quarantineRemainingMicros(primary.id()), 1'000'000);
    controller.markSuccess(primary);
    EXPECT_EQ(controller.quarantineRemainingMicros(primary.id()), 0);
    controller.markFailure(primary);
    EXPECT_EQ(controller.quarantineRemainingMicros(primary.id()), 15'000'000);
}

TEST(VeskRouteController, InstallSkipsDuplicatesAndFailsOverInListOrder)
{
    FakeClock clock;
    VeskRouteController controller(QStringLiteral("https://api.vesk.test/api"), clock);
    VerifiedRouteManifest manifest;
    manifest.sequence = 3;
    manifest.routes = {route("same", "api.vesk.test"), route("second", "api2.vesk.test"), route("third", "r3.vesk.test")};
    controller.install(manifest);
    ASSERT_EQ(controller.knownRoutes().size(), 3);
    EXPECT_EQ(controller.knownRoutes()[1].id(), QStringLiteral("second"));

    controller.markFailure(controller.currentRoute());
    EXPECT_EQ(controller.currentRoute().id(), QStringLiteral("second"));
    controller.markFailure(controller.currentRoute());
    EXPECT_EQ(controller.currentRoute().id(), QStringLiteral("third"));
    controller.markFailure(controller.currentRoute());
    // Everything quarantined: the first of the list.
    EXPECT_EQ(controller.currentRoute().id(), QStringLiteral("bootstrap-primary"));
    // The primary's quarantine ends first; no automatic return until a failure.
    clock.advance(16'000'000);
    EXPECT_EQ(controller.currentRoute().id(), QStringLiteral("bootstrap-primary"));

    VerifiedRouteManifest older;
    older.sequence = 2;
    older.routes = {route("other", "r9.vesk.test")};
    controller.install(older);
    EXPECT_EQ(controller.knownRoutes().size(), 3);
}

TEST(VeskRouteController, BackendRoutesReplaceTheListAndClearRecords)
{
    FakeClock clock;
    VeskRouteController controller(QStringLiteral("https://api.vesk.test/api"), clock);
    controller.markFailure(controller.primaryRoute());
    EXPECT_THROW(controller.installBackendRoutes({}), ArgumentError);
    controller.installBackendRoutes({route("b1", "api2.vesk.test")});
    EXPECT_EQ(controller.currentRoute().id(), QStringLiteral("b1"));
    EXPECT_EQ(controller.knownRoutes().size(), 1);
    EXPECT_EQ(controller.failureCount(QStringLiteral("bootstrap-primary")), 0);
}

struct BaseCase {
    const char* url;
    bool safe;
};

class SafeApiBaseTest : public ::testing::TestWithParam<BaseCase> {};

TEST_P(SafeApiBaseTest, RefusesUnsafeBases)
{
    const QString text = QString::fromLatin1(GetParam().url);
    if (GetParam().safe) {
        EXPECT_NO_THROW((void)validatedApiBaseUrl(text)) << GetParam().url;
    } else {
        try {
            (void)validatedApiBaseUrl(text);
            FAIL() << "accepted " << GetParam().url;
        } catch (const InvalidArgumentValueError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Unsafe Vesk API base URL"));
            EXPECT_EQ(error.name(), QStringLiteral("baseUrl"));
            EXPECT_EQ(error.value(), text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bases, SafeApiBaseTest,
    ::testing::Values(BaseCase{"https://api.vesk.test/api", true}, BaseCase{"https://api.vesk.test:443/api", true},
                      BaseCase{"http://api.vesk.test/api", false}, BaseCase{"https://user@api.vesk.test/api", false},
                      BaseCase{"https://user:pw@api.vesk.test/api", false}, BaseCase{"https://api.vesk.test/api#top", false},
                      BaseCase{"https://api.vesk.test:8443/api", false}, BaseCase{"https://10.0.0.1/api", false},
                      BaseCase{"https://[::1]/api", false}, BaseCase{"https://localhost/api", false},
                      BaseCase{"https://localhost./api", false}, BaseCase{"https://a.localhost/api", false},
                      BaseCase{"https://printer.local/api", false}, BaseCase{"https://svc.internal/api", false},
                      BaseCase{"https://intranet/api", false}, BaseCase{"not a url", false}));

TEST(ValidatedApiBaseUrl, TrimsAndDropsOneTrailingSlash)
{
    EXPECT_EQ(validatedApiBaseUrl(QStringLiteral("  https://api.vesk.test/api/ ")), QStringLiteral("https://api.vesk.test/api"));
}

} // namespace
} // namespace vesk
