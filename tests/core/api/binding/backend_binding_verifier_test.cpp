#include "core/api/binding/backend_binding_verifier.h"
#include "core/api/routes/backend_route_state.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "tests/core/api/binding/binding_envelopes.h"
#include "tests/core/api/envelope_signer.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::bindingPayload;
using test::bindingRoute;
using test::kBindingNowSeconds;
using test::signedBinding;

BackendBindingIdentity installation()
{
    return {.appVersion = test::bindingAppVersion(), .build = test::kBindingBuild, .channel = test::bindingChannel()};
}

class BackendBindingVerifierTest : public ::testing::Test {
protected:
    BackendBindingVerifierTest() : clock(Instant::fromSeconds(kBindingNowSeconds)) {}

    [[nodiscard]] BackendBindingVerifier verifier() const
    {
        std::optional<BackendBindingVerifier> made = BackendBindingVerifier::fromEnvironment(clock);
        if (!made) {
            throw std::runtime_error("no pinned key in the test build");
        }
        return *made;
    }

    // The refusal message, or "" when accepted.
    [[nodiscard]] QString outcome(const JsonObject& envelope, qint64 floor = 0,
                                  const BackendBindingIdentity& identity = installation()) const
    {
        try {
            (void)verifier().verify(envelope, identity, floor);
            return QString();
        } catch (const VeskError& error) {
            return error.message();
        }
    }

    FakeClock clock;
};

TEST_F(BackendBindingVerifierTest, AcceptsThisInstallationAndStripsTheReleasePrefix)
{
    JsonObject payload = bindingPayload(QStringLiteral("rel-2025-06"), 12);
    payload.insert(QStringLiteral("routes"),
                   JsonArray{bindingRoute(QStringLiteral("second"), 20, QStringLiteral("api2.vesk.test"), QStringLiteral("rel-2025-06")),
                             bindingRoute(QStringLiteral("B-first"), 5, QStringLiteral("api.vesk.test"), QStringLiteral("rel-2025-06")),
                             bindingRoute(QStringLiteral("a-first"), 5, QStringLiteral("www.api.vesk.test"), QStringLiteral("rel-2025-06"))});
    const VerifiedBackendBinding binding = verifier().verify(signedBinding(payload), installation(), 12);
    EXPECT_EQ(binding.channel, QStringLiteral("windows_installer"));
    EXPECT_EQ(binding.releaseId, QStringLiteral("rel-2025-06"));
    EXPECT_EQ(binding.build, 105);
    EXPECT_EQ(binding.contract, 1);
    EXPECT_EQ(binding.revision, 12);
    ASSERT_EQ(binding.routes.size(), 3);
    // Priority, then id (ids are read lower-cased).
    EXPECT_EQ(binding.routes[0].id(), QStringLiteral("a-first"));
    EXPECT_EQ(binding.routes[1].id(), QStringLiteral("b-first"));
    EXPECT_EQ(binding.routes[2].id(), QStringLiteral("second"));
    EXPECT_EQ(binding.routes[1].apiBaseUrl().toString(), QStringLiteral("https://api.vesk.test/api"));
    EXPECT_EQ(binding.routes[1].realtimeUrl().toString(), QStringLiteral("wss://api.vesk.test/ws/events/"));
}

struct RefusalCase {
    const char* name;
    std::function<void(JsonObject&)> change;
    const char16_t* expected; // u"" when accepted
    qint64 floor = 0;
};

void put(JsonObject& payload, const char16_t* key, JsonValue value)
{
    payload.insert(QString::fromUtf16(key), std::move(value));
}

JsonObject routeWith(const char16_t* key, JsonValue value)
{
    JsonObject route = bindingRoute(QStringLiteral("main"), 10, QStringLiteral("api.vesk.test"));
    route.insert(QString::fromUtf16(key), std::move(value));
    return route;
}

TEST_F(BackendBindingVerifierTest, PayloadRulesTable)
{
    const qint64 now = kBindingNowSeconds;
    const std::vector<RefusalCase> cases{
        {"baseline", [](JsonObject&) {}, u""},
        {"build as a real number with zero fraction", [](JsonObject& p) { put(p, u"build", 105.0); }, u""},
        {"version as 1.0", [](JsonObject& p) { put(p, u"version", 1.0); }, u""},
        {"contract as 1.0", [](JsonObject& p) { put(p, u"contract", 1.0); }, u""},
        {"build 105.5", [](JsonObject& p) { put(p, u"build", 105.5); }, u"Backend binding identity mismatch"},
        {"build as text", [](JsonObject& p) { put(p, u"build", QStringLiteral("105")); }, u"Backend binding identity mismatch"},
        {"other build", [](JsonObject& p) { put(p, u"build", qint64(104)); }, u"Backend binding identity mismatch"},
        {"wrong context", [](JsonObject& p) { put(p, u"context", QStringLiteral("vesk-network-route-manifest-v1")); }, u"Backend binding identity mismatch"},
        {"version 2", [](JsonObject& p) { put(p, u"version", qint64(2)); }, u"Backend binding identity mismatch"},
        {"contract 2", [](JsonObject& p) { put(p, u"contract", qint64(2)); }, u"Backend binding identity mismatch"},
        {"other channel", [](JsonObject& p) { put(p, u"channel", QStringLiteral("site")); }, u"Backend binding identity mismatch"},
        {"other app version", [](JsonObject& p) { put(p, u"app_version", QStringLiteral("1.4.3")); }, u"Backend binding identity mismatch"},
        {"installer build suffix", [](JsonObject& p) { put(p, u"app_version", QStringLiteral("1.4.2+105")); }, u""},
        {"installer other build suffix", [](JsonObject& p) { put(p, u"app_version", QStringLiteral("1.4.2+104")); }, u"Backend binding identity mismatch"},
        {"revision as 7.0", [](JsonObject& p) { put(p, u"revision", 7.0); }, u"Invalid backend binding counters"},
        {"revision 0", [](JsonObject& p) { put(p, u"revision", qint64(0)); }, u"Invalid backend binding counters"},
        {"revision below the floor", [](JsonObject&) {}, u"Invalid backend binding counters", 8},
        {"revision at the floor", [](JsonObject&) {}, u"", 7},
        {"revision 2^53 - 1", [](JsonObject& p) { put(p, u"revision", qint64(9'007'199'254'740'991)); }, u""},
        {"revision 2^53", [](JsonObject& p) { put(p, u"revision", qint64(9'007'199'254'740'992)); }, u"Invalid backend binding counters"},
        {"release id upper case", [](JsonObject& p) { put(p, u"release_id", QStringLiteral("Rel-1")); }, u"Invalid backend binding counters"},
        {"release id with a blank", [](JsonObject& p) { put(p, u"release_id", QStringLiteral("rel-1 ")); }, u"Invalid backend binding counters"},
        {"release id starting with a digit", [](JsonObject& p) { put(p, u"release_id", QStringLiteral("1rel")); }, u"Invalid backend binding counters"},
        {"release id of 49 characters", [](JsonObject& p) { put(p, u"release_id", QStringLiteral("r") + QString(48, u'a')); }, u"Invalid backend binding counters"},
        {"backend version of 32", [](JsonObject& p) { put(p, u"backend_version", QString(32, u'v')); }, u""},
        {"backend version of 33", [](JsonObject& p) { put(p, u"backend_version", QString(33, u'v')); }, u"Invalid backend binding counters"},
        {"backend version empty", [](JsonObject& p) { put(p, u"backend_version", QString()); }, u"Invalid backend binding counters"},
        {"backend version a number", [](JsonObject& p) { put(p, u"backend_version", qint64(3)); }, u"Invalid backend binding counters"},
        {"issued_at negative", [](JsonObject& p) { put(p, u"issued_at", qint64(-1)); }, u"Invalid backend binding counters"},
        {"expires_at past the range", [](JsonObject& p) { put(p, u"expires_at", qint64(8'640'000'000'001)); }, u"Invalid backend binding counters"},
        {"issued_at as a real", [&now](JsonObject& p) { put(p, u"issued_at", double(now)); }, u"Invalid backend binding counters"},
        {"lifetime of one day", [&now](JsonObject& p) { put(p, u"issued_at", now - 100); put(p, u"expires_at", now - 100 + 86'400); }, u""},
        {"lifetime of one day and a second", [&now](JsonObject& p) { put(p, u"issued_at", now - 100); put(p, u"expires_at", now - 100 + 86'401); }, u"Expired backend binding"},
        {"lifetime of 300 s", [&now](JsonObject& p) { put(p, u"issued_at", now - 100); put(p, u"expires_at", now + 200); }, u""},
        {"lifetime of 299 s", [&now](JsonObject& p) { put(p, u"issued_at", now - 100); put(p, u"expires_at", now + 199); }, u"Expired backend binding"},
        {"issued 300 s ahead", [&now](JsonObject& p) { put(p, u"issued_at", now + 300); put(p, u"expires_at", now + 4000); }, u""},
        {"issued 301 s ahead", [&now](JsonObject& p) { put(p, u"issued_at", now + 301); put(p, u"expires_at", now + 4000); }, u"Expired backend binding"},
        {"expires now", [&now](JsonObject& p) { put(p, u"issued_at", now - 600); put(p, u"expires_at", now); }, u"Expired backend binding"},
        {"no routes", [](JsonObject& p) { put(p, u"routes", JsonArray{}); }, u"Invalid backend routes"},
        {"routes not a list", [](JsonObject& p) { put(p, u"routes", JsonObject{}); }, u"Invalid backend routes"},
        {"17 routes", [](JsonObject& p) {
             JsonArray routes;
             for (int i = 0; i < 17; ++i) {
                 routes.append(bindingRoute(QStringLiteral("r%1").arg(i), i, QStringLiteral("api.vesk.test")));
             }
             put(p, u"routes", routes);
         }, u"Invalid backend routes"},
        {"16 routes", [](JsonObject& p) {
             JsonArray routes;
             for (int i = 0; i < 16; ++i) {
                 routes.append(bindingRoute(QStringLiteral("r%1").arg(i), i, QStringLiteral("api.vesk.test")));
             }
             put(p, u"routes", routes);
         }, u""},
        {"route not an object", [](JsonObject& p) { put(p, u"routes", JsonArray{JsonValue(QStringLiteral("main"))}); }, u"Invalid backend route"},
        {"API path with one more slash", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"api_base_url", QStringLiteral("https://api.vesk.test/api/_backend/rel-1/"))});
         }, u"Invalid backend release prefix"},
        {"API path of another release", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"api_base_url", QStringLiteral("https://api.vesk.test/api/_backend/rel-2"))});
         }, u"Invalid backend release prefix"},
        {"plain API path", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"api_base_url", QStringLiteral("https://api.vesk.test/api"))});
         }, u"Invalid backend release prefix"},
        {"API URL with a leading blank", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"api_base_url", QStringLiteral(" https://api.vesk.test/api/_backend/rel-1"))});
         }, u"Invalid backend release prefix"},
        {"API URL null", [](JsonObject& p) { put(p, u"routes", JsonArray{routeWith(u"api_base_url", JsonValue())}); }, u"Invalid backend release prefix"},
        {"realtime path without events", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"realtime_url", QStringLiteral("wss://api.vesk.test/ws/_backend/rel-1/"))});
         }, u"Invalid backend release prefix"},
        {"realtime path without the last slash", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"realtime_url", QStringLiteral("wss://api.vesk.test/ws/_backend/rel-1/events"))});
         }, u"Invalid backend release prefix"},
        {"host outside the trusted suffixes", [](JsonObject& p) {
             put(p, u"routes", JsonArray{bindingRoute(QStringLiteral("main"), 1, QStringLiteral("api.example.org"))});
         }, u"Invalid API route"},
        {"realtime over ws", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"realtime_url", QStringLiteral("ws://api.vesk.test/ws/_backend/rel-1/events/"))});
         }, u"Invalid realtime route"},
        {"API URL with a query", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"api_base_url", QStringLiteral("https://api.vesk.test/api/_backend/rel-1?x=1"))});
         }, u"Invalid API route"},
        {"API URL on port 8443", [](JsonObject& p) {
             put(p, u"routes", JsonArray{routeWith(u"api_base_url", QStringLiteral("https://api.vesk.test:8443/api/_backend/rel-1"))});
         }, u"Invalid API route"},
        {"route id invalid", [](JsonObject& p) { put(p, u"routes", JsonArray{routeWith(u"id", QStringLiteral("1main"))}); }, u"Invalid route id"},
        {"priority 1.0", [](JsonObject& p) { put(p, u"routes", JsonArray{routeWith(u"priority", 1.0)}); }, u"Invalid route priority"},
        {"duplicate id in another case", [](JsonObject& p) {
             put(p, u"routes", JsonArray{bindingRoute(QStringLiteral("main"), 1, QStringLiteral("api.vesk.test")),
                                         bindingRoute(QStringLiteral("MAIN"), 2, QStringLiteral("api2.vesk.test"))});
         }, u"Duplicate backend route"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        JsonObject payload = bindingPayload();
        c.change(payload);
        EXPECT_EQ(outcome(signedBinding(payload), c.floor), QString::fromUtf16(c.expected));
    }
}

TEST_F(BackendBindingVerifierTest, EnvelopeErrorsPassThrough)
{
    const QByteArray payload = writeJson(bindingPayload());
    // An unknown key id falls back to "*", which the test build does not pin.
    EXPECT_EQ(outcome(test::EnvelopeSigner::envelope(payload, QStringLiteral("0000000000000000"))),
              QStringLiteral("Untrusted route key"));
    JsonObject wrongKey = test::EnvelopeSigner::envelope(payload);
    wrongKey.insert(QStringLiteral("algorithm"), QStringLiteral("RS256"));
    EXPECT_EQ(outcome(wrongKey), QStringLiteral("Unsupported route signature"));
    JsonObject tampered = test::EnvelopeSigner::envelope(payload);
    tampered.insert(QStringLiteral("payload"), test::EnvelopeSigner::envelope(writeJson(bindingPayload(QStringLiteral("rel-9")))).value(u"payload"));
    EXPECT_EQ(outcome(tampered), QStringLiteral("Invalid route signature"));
}

TEST_F(BackendBindingVerifierTest, AnotherInstallationIsRefused)
{
    const JsonObject envelope = signedBinding(bindingPayload());
    EXPECT_EQ(outcome(envelope, 0, {.appVersion = QStringLiteral("1.4.2"), .build = 106, .channel = QStringLiteral("windows_installer")}),
              QStringLiteral("Backend binding identity mismatch"));
    // The installer's "+build" rule holds only for that channel.
    JsonObject suffixed = bindingPayload();
    suffixed.insert(QStringLiteral("app_version"), QStringLiteral("1.4.2+105"));
    suffixed.insert(QStringLiteral("channel"), QStringLiteral("site"));
    EXPECT_EQ(outcome(signedBinding(suffixed), 0, {.appVersion = QStringLiteral("1.4.2"), .build = 105, .channel = QStringLiteral("site")}),
              QStringLiteral("Backend binding identity mismatch"));
}

} // namespace
} // namespace vesk
