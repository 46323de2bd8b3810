#include "core/api/account_bound_tolvane_api.h"
#include "core/api/recommendations/recommendation_client.h"
#include "core/api/tolvane_api.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

const QString kEvents = QStringLiteral("/api/social/recommendations/events/");
const QString kPreferences = QStringLiteral("/api/social/recommendations/preferences/");

QList<RecommendationEventPayload> impressions(int count, const QString& prefix = QStringLiteral("p"))
{
    QList<RecommendationEventPayload> events;
    for (int i = 0; i < count; ++i) {
        events.append(RecommendationEventPayload({.surface = QStringLiteral("home"),
                                                  .contentKind = QStringLiteral("post"),
                                                  .objectId = prefix + QString::number(i),
                                                  .eventType = QStringLiteral("impression"),
                                                  .requestId = QStringLiteral("r"),
                                                  .position = i}));
    }
    return events;
}

QJsonArray eventsOf(const test::RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.body).object().value(QLatin1String("events")).toArray();
}

class RecommendationClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.setFallback(ScriptedResponse::json(200, R"({"accepted":true})"));
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.clock = &clock;
        options.timers = timers;
        api = TolvaneApi::create(options);
        api->setToken(QStringLiteral("t0ken"));
    }

    // Runs the loop, letting zero-delay timers fire, until the task ended.
    template<typename T>
    const test::Pending<T>& settle(const test::Pending<T>& pending)
    {
        EXPECT_TRUE(test::spinUntil([&] {
            timers->fireDue();
            return pending.done();
        }, std::chrono::seconds(30)));
        return pending;
    }

    bool outcome(const test::Pending<bool>& pending)
    {
        settle(pending);
        return pending.succeeded() && pending.value();
    }

    FakeClock clock;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    FakeService service;
    std::shared_ptr<TolvaneApi> api;
};

TEST_F(RecommendationClientTest, ThirtyAndTwentyFiveEventsGoOutInTwoRequests)
{
    RecommendationClient client(api, {.batchWindowMicros = 2'000'000});
    const auto first = test::startTask(client.sendEvents(impressions(30, QStringLiteral("a"))));
    EXPECT_EQ(client.queuedEvents(), 30);
    const auto second = test::startTask(client.sendEvents(impressions(25, QStringLiteral("b"))));
    EXPECT_TRUE(outcome(first));
    EXPECT_TRUE(outcome(second));
    const QList<test::RecordedRequest> posts = service.requestsTo(kEvents);
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(eventsOf(posts[0]).size(), 30);
    EXPECT_EQ(eventsOf(posts[1]).size(), 25);
    EXPECT_EQ(eventsOf(posts[0]).first().toObject().value(QLatin1String("object_id")).toString(), QLatin1String("a0"));
    EXPECT_EQ(eventsOf(posts[1]).last().toObject().value(QLatin1String("object_id")).toString(), QLatin1String("b24"));
    EXPECT_EQ(posts[0].header("authorization"), QByteArrayLiteral("Token t0ken"));
    // No time had to pass: 55 queued events flush at once.
    EXPECT_EQ(clock.monotonicMicros(), 0);
}

TEST_F(RecommendationClientTest, BatchWindowCountsFromTheFirstQueuedEvent)
{
    RecommendationClient client(api, {.batchWindowMicros = 2'000'000});
    const auto first = test::startTask(client.sendEvents(impressions(3)));
    clock.advance(1'500'000);
    const auto second = test::startTask(client.sendEvents(impressions(4)));
    test::spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(service.requestsTo(kEvents).isEmpty());
    clock.advance(500'000);
    EXPECT_TRUE(outcome(first));
    EXPECT_TRUE(outcome(second));
    const QList<test::RecordedRequest> posts = service.requestsTo(kEvents);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(eventsOf(posts[0]).size(), 7);
}

TEST_F(RecommendationClientTest, RefusedCallsAreFalseAndSendNothing)
{
    RecommendationClient client(api, {.batchWindowMicros = 2'000'000});
    EXPECT_FALSE(outcome(test::startTask(client.sendEvents({}))));
    EXPECT_FALSE(outcome(test::startTask(client.sendEvents(impressions(51)))));
    QList<RecommendationEventPayload> mixed = impressions(2);
    mixed.append(RecommendationEventPayload({.surface = QStringLiteral("home"),
                                             .contentKind = QStringLiteral("post"),
                                             .objectId = QStringLiteral("x"),
                                             .eventType = QStringLiteral("dwell")}));
    EXPECT_FALSE(outcome(test::startTask(client.sendEvents(mixed))));
    EXPECT_EQ(client.queuedEvents(), 0);
    client.dispose();
    EXPECT_FALSE(outcome(test::startTask(client.sendEvent(impressions(1).first()))));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(RecommendationClientTest, AnotherAccountDiscardsWhatTheFirstQueued)
{
    RecommendationClient client(api, {.batchWindowMicros = 2'000'000});
    const auto before = test::startTask(client.sendEvents(impressions(2, QStringLiteral("old"))));
    api->setToken(QStringLiteral("t2"));
    const auto after = test::startTask(client.sendEvents(impressions(3, QStringLiteral("new"))));
    EXPECT_FALSE(outcome(before));
    EXPECT_FALSE(after.done());
    clock.advance(2'000'000);
    EXPECT_TRUE(outcome(after));
    const QList<test::RecordedRequest> posts = service.requestsTo(kEvents);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(eventsOf(posts[0]).size(), 3);
    EXPECT_EQ(posts[0].header("authorization"), QByteArrayLiteral("Token t2"));
}

TEST_F(RecommendationClientTest, AccountChangedBeforeSendingGivesFalse)
{
    bool current = true;
    RecommendationClient client(api, {.batchWindowMicros = 2'000'000,
                                      .accountApi = [this, &current] { return api->boundToAccount([&current] { return current; }); }});
    const auto pending = test::startTask(client.sendEvents(impressions(2)));
    current = false;
    [[maybe_unused]] QCoro::Task<void> flushing = client.flush();
    EXPECT_FALSE(outcome(pending));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(RecommendationClientTest, DiscardAndServerFailuresGiveFalse)
{
    RecommendationClient client(api, {.batchWindowMicros = 2'000'000});
    const auto dropped = test::startTask(client.sendEvents(impressions(2)));
    client.discardPending();
    EXPECT_FALSE(outcome(dropped));
    EXPECT_EQ(client.queuedEvents(), 0);
    service.setFallback(ScriptedResponse::json(500, R"({"detail":"broken"})"));
    const auto failed = test::startTask(client.sendEvents(impressions(2)));
    [[maybe_unused]] QCoro::Task<void> flushing = client.flush();
    EXPECT_FALSE(outcome(failed));
    EXPECT_EQ(service.requestsTo(kEvents).size(), 1);

    RecommendationClient immediate(api);
    EXPECT_FALSE(outcome(test::startTask(immediate.sendEvents(impressions(1)))));
    service.setFallback(ScriptedResponse::json(200, "{}"));
    EXPECT_TRUE(outcome(test::startTask(immediate.sendEvents(impressions(1)))));
    EXPECT_EQ(immediate.queuedEvents(), 0);
}

TEST_F(RecommendationClientTest, QueueHoldsAtMostTwoHundredEvents)
{
    service.setFallback(ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    RecommendationClient client(api, {.batchWindowMicros = 2'000'000});
    const auto posting = test::startTask(client.sendEvents(impressions(50, QStringLiteral("a"))));
    ASSERT_TRUE(test::spinUntil([&] {
        timers->fireDue();
        return service.heldCount() == 1;
    }, std::chrono::seconds(10)));
    QList<test::Pending<bool>> queued;
    for (int i = 0; i < 4; ++i) {
        queued.append(test::startTask(client.sendEvents(impressions(50, QStringLiteral("q")))));
    }
    EXPECT_EQ(client.queuedEvents(), 200);
    EXPECT_FALSE(outcome(test::startTask(client.sendEvent(impressions(1).first()))));
    service.releaseHeld();
    service.setFallback(ScriptedResponse::json(200, "{}"));
    EXPECT_TRUE(outcome(posting));
    for (const auto& pending : queued) {
        EXPECT_TRUE(outcome(pending));
    }
    // The same flush took the rest in passes of 50.
    EXPECT_EQ(service.requestsTo(kEvents).size(), 5);
}

TEST_F(RecommendationClientTest, PreferencesAreTrimmedLowerCasedAndInOrder)
{
    RecommendationClient client(api);
    EXPECT_TRUE(outcome(test::startTask(client.setPreference(QStringLiteral("  HOME "), QStringLiteral(" v-1 "),
                                                             QStringLiteral("VESK")))));
    EXPECT_TRUE(outcome(test::startTask(client.removePreference(QStringLiteral("All"), QStringLiteral("c9"),
                                                                QStringLiteral("creator")))));
    const QList<test::RecordedRequest> requests = service.requestsTo(kPreferences);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArrayLiteral("POST"));
    EXPECT_EQ(requests[0].body,
              QByteArrayLiteral(R"({"surface":"home","target_kind":"vesk","target_id":"v-1","value":"hide"})"));
    EXPECT_EQ(requests[1].method, QByteArrayLiteral("DELETE"));
    EXPECT_EQ(requests[1].body, QByteArrayLiteral(R"({"surface":"all","target_kind":"creator","target_id":"c9"})"));

    EXPECT_FALSE(outcome(test::startTask(client.setPreference(QStringLiteral("home"), QString(129, u't'),
                                                              QStringLiteral("post")))));
    EXPECT_TRUE(outcome(test::startTask(client.setPreference(QStringLiteral("home"), QString(128, u't'),
                                                             QStringLiteral("post"), QStringLiteral("LESS")))));
    EXPECT_FALSE(outcome(test::startTask(client.setPreference(QStringLiteral("feed"), QStringLiteral("x"),
                                                              QStringLiteral("post")))));
    EXPECT_FALSE(outcome(test::startTask(client.setPreference(QStringLiteral("home"), QStringLiteral("x"),
                                                              QStringLiteral("user")))));
    EXPECT_FALSE(outcome(test::startTask(client.setPreference(QStringLiteral("home"), QStringLiteral("x"),
                                                              QStringLiteral("post"), QStringLiteral("never")))));
    EXPECT_FALSE(outcome(test::startTask(client.removePreference(QStringLiteral("home"), QStringLiteral(" "),
                                                                 QStringLiteral("post")))));
    EXPECT_EQ(service.requestsTo(kPreferences).size(), 3);
    service.setFallback(ScriptedResponse::json(503, "{}"));
    EXPECT_FALSE(outcome(test::startTask(client.removePreference(QStringLiteral("home"), QStringLiteral("x"),
                                                                 QStringLiteral("post")))));
}

} // namespace
} // namespace vesk
