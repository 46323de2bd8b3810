#include "core/api/account_bound_tolvane_api.h"
#include "core/api/http/http_client.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/timeout_error.h"
#include "core/util/clock.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <gtest/gtest.h>

#include <variant>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

using Outcome = std::variant<std::monostate, JsonObject, std::exception_ptr>;

// Starts the verb now and keeps its outcome, so a test can act while it runs.
struct Pending {
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    [[nodiscard]] bool done() const { return !std::holds_alternative<std::monostate>(*outcome); }
};

QCoro::Task<void> keep(QCoro::Task<JsonObject> task, std::shared_ptr<Outcome> outcome)
{
    try {
        *outcome = co_await std::move(task);
    } catch (...) {
        *outcome = std::current_exception();
    }
}

Pending start(QCoro::Task<JsonObject> task)
{
    Pending pending;
    [[maybe_unused]] QCoro::Task<void> running = keep(std::move(task), pending.outcome);
    return pending;
}

Outcome finish(const Pending& pending)
{
    EXPECT_TRUE(test::waitUntil([&pending] { return pending.done(); }, std::chrono::seconds(30)));
    return *pending.outcome;
}

QString failureText(const Outcome& outcome)
{
    if (!std::holds_alternative<std::exception_ptr>(outcome)) {
        return QStringLiteral("no failure");
    }
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const VeskError& error) {
        return error.toString();
    } catch (...) {
        return QStringLiteral("foreign error");
    }
}

class TolvaneApiPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::networkIsolated()) {
            GTEST_SKIP() << test::isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    }

    std::shared_ptr<TolvaneApi> makeApi(qint64 timeoutMicros = 45'000'000)
    {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = timeoutMicros;
        options.maxJsonBytes = 64;
        return TolvaneApi::create(options);
    }

    FakeService service;
};

TEST_F(TolvaneApiPeerTest, GetRetriesOnceAfter503WithinTheDelayWindow)
{
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&service, &FakeService::requestReceived, [&] { arrivals.append(clock.elapsed()); });
    service.enqueue("GET", QStringLiteral("/api/feed/"), ScriptedResponse::json(503, R"({"detail":"busy"})"));
    service.enqueue("GET", QStringLiteral("/api/feed/"), ScriptedResponse::json(200, R"({"ok":true})"));
    auto api = makeApi();
    const Outcome outcome = finish(start(api->getJson(QStringLiteral("/feed/"))));
    ASSERT_TRUE(std::holds_alternative<JsonObject>(outcome)) << failureText(outcome).toStdString();
    EXPECT_TRUE(std::get<JsonObject>(outcome).value(u"ok").toBool());
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_GE(arrivals[1] - arrivals[0], 250);
    EXPECT_LT(arrivals[1] - arrivals[0], 2000);
    // The only route failed once and succeeded after: its record is clear.
    EXPECT_EQ(api->routeController().failureCount(QStringLiteral("bootstrap-primary")), 0);
}

// The wait between a failed GET and its retry, on a fake clock and fake
// timers: n x 250 ms plus a jitter of the clock's microseconds modulo 150,
// taken as milliseconds; a longer Retry-After of the server replaces the
// 250 ms (and keeps the jitter).
TEST(TolvaneApiRetryTiming, TheRetryWaitsTheDelayTheJitterAndTheServersRetryAfter)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    constexpr qint64 kStartSeconds = 1'800'000'000;
    // The three date forms HTTP/1.1 reads: IMF-fixdate, RFC 850 and asctime.
    const auto httpDate = [](qint64 seconds, QStringView format = u"ddd, dd MMM yyyy hh:mm:ss 'GMT'") {
        return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), format).toLatin1();
    };
    struct Row {
        const char* name;
        qint64 jitterMillis; // also the microseconds past the whole second
        QByteArray retryAfter;
        qint64 expectedMicros;
    };
    const Row rows[] = {
        {"smallest jitter", 0, {}, 250'000},
        {"largest jitter", 149, {}, 399'000},
        {"the jitter wraps at 150", 150, {}, 250'000},
        {"Retry-After of two seconds", 7, "2", 2'007'000},
        {"a negative Retry-After", 0, "-1", 250'000},
        {"an HTTP date ten seconds ahead", 0, httpDate(kStartSeconds + 10), 10'000'000},
        {"an RFC 850 date ten seconds ahead", 0, httpDate(kStartSeconds + 10, u"dddd, dd-MMM-yy hh:mm:ss 'GMT'"),
         10'000'000},
        {"an asctime date ten seconds ahead", 0, httpDate(kStartSeconds + 10, u"ddd MMM d hh:mm:ss yyyy"), 10'000'000},
        // A date that has passed asks for no wait of its own: the ordinary delay.
        {"an HTTP date that has passed", 0, httpDate(kStartSeconds - 30), 250'000},
        {"a Retry-After that is no number and no date", 0, "soon", 250'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeService peer;
        ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
        ScriptedResponse busy = ScriptedResponse::json(503, R"({"detail":"busy"})");
        if (!row.retryAfter.isEmpty()) {
            busy.headers.set("Retry-After", row.retryAfter);
        }
        peer.enqueue("GET", QStringLiteral("/api/feed/"), busy);
        peer.enqueue("GET", QStringLiteral("/api/feed/"), ScriptedResponse::json(200, R"({"ok":true})"));

        FakeClock clock(Instant::fromMicros(kStartSeconds * 1'000'000 + row.jitterMillis));
        auto timers = std::make_shared<FakeTimerSource>(clock);
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.clock = &clock;
        options.timers = timers;
        auto api = TolvaneApi::create(options);
        const Pending pending = start(api->getJson(QStringLiteral("/feed/")));
        ASSERT_TRUE(peer.waitForRequests(1));
        // The first answer is read and the retry's wait armed: the nearest
        // timer is no longer the first attempt's 45 s deadline.
        const auto nearest = [&] { return timers->nextDeadline().value_or(INT64_MAX) - clock.monotonicMicros(); };
        ASSERT_TRUE(test::waitUntil([&] { return nearest() < 30'000'000; }));
        EXPECT_EQ(nearest(), row.expectedMicros);

        clock.advance(row.expectedMicros - 1);
        test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(peer.requests().size(), 1) << "retried before its time";
        clock.advance(1);
        ASSERT_TRUE(peer.waitForRequests(2)) << "not retried at its time";
        const Outcome outcome = finish(pending);
        ASSERT_TRUE(std::holds_alternative<JsonObject>(outcome)) << failureText(outcome).toStdString();
    }
}

TEST_F(TolvaneApiPeerTest, RetryAfterLongerThanTheTimeoutMeansNoRetry)
{
    ScriptedResponse busy = ScriptedResponse::json(503, R"({"error":"later"})");
    busy.headers.set("Retry-After", " 120 ");
    service.setFallback(busy);
    auto api = makeApi();
    const Outcome outcome = finish(start(api->getJson(QStringLiteral("feed/"))));
    EXPECT_EQ(failureText(outcome), QStringLiteral("TolvaneApiException(503): later"));
    EXPECT_EQ(service.requests().size(), 1);
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const TolvaneApiException& error) {
        EXPECT_EQ(error.data().value(u"_retry_after").toString(), QStringLiteral("120"));
    }
}

TEST_F(TolvaneApiPeerTest, PostTimeoutIsNetworkTimeoutAndGetTimeoutStaysRaw)
{
    service.setFallback(ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    auto api = makeApi(400'000);
    EXPECT_EQ(failureText(finish(start(api->postJson(QStringLiteral("/posts/"))))),
              QStringLiteral("TolvaneApiException(0): network_timeout"));
    const Outcome get = finish(start(api->getJson(QStringLiteral("/feed/"))));
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(get));
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(get)), TimeoutError);
    EXPECT_TRUE(failureText(get).contains(QStringLiteral("JSON request deadline exceeded")));
    service.releaseHeld();
}

TEST_F(TolvaneApiPeerTest, ClosingFailsPatchAsClosedAndPostAsNetworkError)
{
    service.setFallback(ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    auto api = makeApi();
    const Pending patch = start(api->patchJson(QStringLiteral("/me/")));
    const Pending post = start(api->postJson(QStringLiteral("/posts/")));
    ASSERT_TRUE(service.waitForHeld(2));
    api->close();
    EXPECT_EQ(failureText(finish(patch)), QStringLiteral("TolvaneApiException(0): API client is closed"));
    EXPECT_EQ(failureText(finish(post)), QStringLiteral("TolvaneApiException(0): network_error"));
    EXPECT_EQ(failureText(finish(start(api->getJson(QStringLiteral("/feed/"))))),
              QStringLiteral("TolvaneApiException(0): API client is closed"));
    EXPECT_TRUE(service.waitForConnectionsClosed(2));
    // The body of a PATCH without one is "{}".
    EXPECT_EQ(service.requests().first().body, QByteArray("{}"));
}

TEST_F(TolvaneApiPeerTest, SigningOutDuringAGetGivesStaleAuthContextDespite200)
{
    service.setFallback(ScriptedResponse::held(ScriptedResponse::json(200, R"({"items":[]})")));
    auto api = makeApi();
    api->setToken(QStringLiteral("secret-a"));
    auto bound = api->boundToAccount([api] { return api->token() == QStringLiteral("secret-a"); });
    const Pending get = start(bound->getJson(QStringLiteral("/feed/")));
    ASSERT_TRUE(service.waitForHeld(1));
    api->setToken(std::nullopt);
    service.releaseHeld();
    EXPECT_EQ(failureText(finish(get)), QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(service.requests().first().header("authorization"), QByteArray("Token secret-a"));
    // A stale view sends nothing more.
    EXPECT_EQ(failureText(finish(start(bound->getJson(QStringLiteral("/feed/"))))),
              QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(TolvaneApiPeerTest, AbortMidBodyClosesTheConnectionAtTheServer)
{
    service.setFallback(ScriptedResponse::dripped(QByteArray(60, 'x'), 4, std::chrono::milliseconds(200)));
    auto api = makeApi();
    const Pending get = start(api->getJson(QStringLiteral("/feed/")));
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_TRUE(test::waitUntil([&] { return api->activeRequestAbortCount() == 1; }));
    api->close();
    EXPECT_EQ(failureText(finish(get)), QStringLiteral("TolvaneApiException(0): API client is closed"));
    ASSERT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_TRUE(service.connections().first().closedByPeer);
    EXPECT_TRUE(service.connections().first().closedMidResponse);
}

TEST_F(TolvaneApiPeerTest, CallControlPoolOpensAtMostTwoConnectionsPerHost)
{
    const QString path = QStringLiteral("/api/messages/calls/bootstrap/registration/");
    service.on("POST", path, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    auto api = makeApi();
    std::vector<Pending> calls;
    for (int i = 0; i < 5; ++i) {
        calls.push_back(start(api->postJson(path)));
    }
    ASSERT_TRUE(service.waitForHeld(2));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(service.heldCount(), 2);
    while (service.requests().size() < 5 || service.heldCount() > 0) {
        service.releaseHeld();
        if (!test::waitUntil([&] { return service.heldCount() > 0 || service.requests().size() == 5; })) {
            break;
        }
        if (service.requests().size() == 5) {
            service.releaseHeld();
            break;
        }
    }
    for (const Pending& call : calls) {
        EXPECT_TRUE(std::holds_alternative<JsonObject>(finish(call)));
    }
    EXPECT_LE(service.maxOpenConnections(), 2);
    EXPECT_EQ(service.requests().size(), 5);
}

TEST_F(TolvaneApiPeerTest, RedirectIsNotFollowed)
{
    service.on("GET", QStringLiteral("/api/feed/"), ScriptedResponse::redirect(302, "https://api.vesk.test/api/other/"));
    auto api = makeApi();
    EXPECT_EQ(failureText(finish(start(api->getJson(QStringLiteral("/feed/"))))),
              QStringLiteral("TolvaneApiException(302): Ошибка сервера"));
    EXPECT_TRUE(service.requestsTo(QStringLiteral("/api/other/")).isEmpty());
}

struct BodyCase {
    const char* name;
    ScriptedResponse response;
    const char* expected; // a JSON key present on success, or the failure text
};

class TolvaneApiBodyTest : public TolvaneApiPeerTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(TolvaneApiBodyTest, ReadsAnswersWithinTheCap)
{
    service.setFallback(GetParam().response);
    auto api = makeApi();
    const Outcome outcome = finish(start(api->getJson(QStringLiteral("/feed/"))));
    const QString expected = QString::fromUtf8(GetParam().expected);
    if (std::holds_alternative<JsonObject>(outcome)) {
        EXPECT_TRUE(std::get<JsonObject>(outcome).contains(expected)) << GetParam().name;
    } else {
        EXPECT_EQ(failureText(outcome), expected) << GetParam().name;
    }
}

ScriptedResponse undeclared(QByteArray body)
{
    ScriptedResponse response = ScriptedResponse::json(200, body);
    response.chunked = true;
    return response;
}

// maxJsonBytes is 64 in these tests.
const QByteArray k64 = R"({"a":")" + QByteArray(56, 'x') + R"("})";
const QByteArray k65 = R"({"a":")" + QByteArray(57, 'x') + R"("})";

INSTANTIATE_TEST_SUITE_P(
    Bodies, TolvaneApiBodyTest,
    ::testing::Values(
        BodyCase{"exactly the cap", ScriptedResponse::json(200, k64), "a"},
        BodyCase{"one byte over, declared", ScriptedResponse::json(200, k65), "TolvaneApiException(0): Response is too large"},
        BodyCase{"exactly the cap, counted", undeclared(k64), "a"},
        BodyCase{"one byte over, counted", undeclared(k65), "TolvaneApiException(0): Response is too large"},
        BodyCase{"array wrapped", ScriptedResponse::json(200, "[1,2]"), "data"},
        BodyCase{"null body", ScriptedResponse::json(200, "null"), "TolvaneApiException(0): invalid_json_response"},
        BodyCase{"not UTF-8", ScriptedResponse::json(200, "{\"a\":\"\xff\"}"), "TolvaneApiException(0): invalid_json_response"},
        BodyCase{"html error", ScriptedResponse::text(502, "  <!DOCTYPE html><html></html>", "text/html"), "TolvaneApiException(502): html_response"},
        BodyCase{"plain error", ScriptedResponse::text(404, "  not \n\n found  "), "TolvaneApiException(404): not found"},
        BodyCase{"detail first", ScriptedResponse::json(400, R"({"message":"m","detail":"d"})"), "TolvaneApiException(400): d"},
        BodyCase{"empty error", ScriptedResponse::text(500, ""), "TolvaneApiException(500): Ошибка сервера"},
        BodyCase{"closed mid-body", ScriptedResponse::cutMidBody(k64, 10, ScriptedResponse::Cut::Close),
                 "HttpException: Connection closed while receiving data, uri = https://api.vesk.test/api/feed/"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

} // namespace
} // namespace vesk
