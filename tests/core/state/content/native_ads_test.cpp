#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"
#include "core/media/media_url_trust.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kAds = u"/api/ads/internal/"_s;
const QByteArray kSettings =
    R"({"enabled":true,"placements":{"feed_posts":{"enabled":true},"vesk_feed":{"enabled":false},"shorts":{"enabled":true}}})";

class NativeAdsTest : public ContentFixture {
protected:
    QByteArray ad(const char* id, const char* placement, qint64 expiresInSeconds) const
    {
        const Instant expires = host.fakeClock.now().plusMicros(expiresInSeconds * 1'000'000);
        return QByteArray(R"({"id":")") + id + R"(","placement":")" + placement
            + R"(","media_url":"https://media.vesk.test/ad.jpg","cta_url":"https://shop.example/","erid":"E1",)"
            + R"("delivery_token":"tok-)" + id + R"(","delivery_id":"d-)" + id + R"(","delivery_expires_at":")"
            + expires.toIso8601Utc().toUtf8() + R"("})";
    }

    void loadAds(const QByteArray& feed, const QByteArray& shorts = {})
    {
        service.enqueue("GET", kAds,
                        ScriptedResponse::json(200, R"({"settings":)" + kSettings + R"(,"placements":{"feed_posts":[)"
                                                        + feed + R"(],"vesk_feed":[)" + feed + R"(],"shorts":[)"
                                                        + shorts + "]}}"));
        ASSERT_TRUE(TaskProbe<void>(content.loadNativeAds()).wait());
    }

    NativeAdEventOutcome record(const NativeAdItem& item, const QString& action, qint64 visible = 0,
                                qint64 foreground = 0)
    {
        TaskProbe<NativeAdEventOutcome> outcome(content.recordNativeAdEventOutcome(item, action, visible, foreground));
        EXPECT_TRUE(outcome.wait());
        return outcome.value();
    }

    QList<RecordedRequest> events() const { return service.requestsTo(u"/api/ads/internal/a1/event/"_s); }
};

TEST_F(NativeAdsTest, OnlyUsableAdsOfEnabledPlacementsAreShown)
{
    ASSERT_TRUE(isTrustedRemoteMediaUrl(u"https://media.vesk.test/ad.jpg"));
    loadAds(ad("a1", "feed_posts", 600) + "," + ad("soon", "feed_posts", 10) + R"(,{"id":"bare"})");
    EXPECT_EQ(service.requestsTo(kAds)[0].rawQuery, QByteArray("placements=feed_posts,vesk_feed,shorts&limit=10"));
    const QList<NativeAdItem> feed = content.nativeAdsFor(u"feed_posts"_s);
    ASSERT_EQ(feed.size(), 1);
    EXPECT_EQ(feed[0].id(), u"a1"_s);
    // Disabled in the settings although ads came for it.
    EXPECT_TRUE(content.nativeAdsFor(u"vesk_feed"_s).isEmpty());
    EXPECT_TRUE(content.nativeAdsLoadedAt().has_value());
}

TEST_F(NativeAdsTest, AnAdExpiringInTenSecondsIsUnusable)
{
    const NativeAdItem item = NativeAdItem::fromJson(parseJson(ad("a1", "feed_posts", 10)).toObject());
    EXPECT_FALSE(content.isNativeAdDeliveryUsable(item));
    const NativeAdItem later = NativeAdItem::fromJson(parseJson(ad("a1", "feed_posts", 60)).toObject());
    EXPECT_TRUE(content.isNativeAdDeliveryUsable(later));
}

TEST_F(NativeAdsTest, ImpressionsNeedASecondAndAreSentOnce)
{
    loadAds(ad("a1", "feed_posts", 600));
    const NativeAdItem item = content.nativeAdsFor(u"feed_posts"_s)[0];
    service.on("POST", u"/api/ads/internal/a1/event/"_s, ScriptedResponse::json(200, R"({"accepted":true})"));

    EXPECT_EQ(record(item, u"impression"_s, 999, 5000), NativeAdEventOutcome::rejected);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(record(item, u"impression"_s, 1000, 1000), NativeAdEventOutcome::accepted);
    EXPECT_EQ(record(item, u"impression"_s, 1000, 1000), NativeAdEventOutcome::accepted);
    ASSERT_EQ(events().size(), 1);
    const JsonObject body = parseJson(events()[0].body).toObject();
    EXPECT_EQ(body.value(u"action"_s).toString(), u"impression"_s);
    EXPECT_EQ(body.value(u"delivery_token"_s).toString(), u"tok-a1"_s);
    EXPECT_EQ(body.value(u"visible_ms"_s).toInt(), 1000);
    EXPECT_EQ(body.value(u"event_id"_s).toString().size(), 36);

    EXPECT_EQ(record(item, u"click"_s), NativeAdEventOutcome::accepted);
    EXPECT_FALSE(parseJson(events()[1].body).toObject().contains(u"visible_ms"_s));
    EXPECT_EQ(record(item, u"like"_s), NativeAdEventOutcome::rejected);
}

TEST_F(NativeAdsTest, EventFailuresBecomeOutcomes)
{
    loadAds(ad("a1", "feed_posts", 600));
    const NativeAdItem item = content.nativeAdsFor(u"feed_posts"_s)[0];
    struct Case {
        int status;
        NativeAdEventOutcome outcome;
    };
    const Case cases[] = {
        {503, NativeAdEventOutcome::retryableFailure},
        {429, NativeAdEventOutcome::retryableFailure},
        {400, NativeAdEventOutcome::rejected},
        {403, NativeAdEventOutcome::rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        service.enqueue("POST", u"/api/ads/internal/a1/event/"_s, ScriptedResponse::json(c.status, R"({"detail":"no"})"));
        EXPECT_EQ(record(item, u"click"_s), c.outcome);
    }
    // A 403 without a token code leaves the delivery usable.
    EXPECT_EQ(content.nativeAdsFor(u"feed_posts"_s).size(), 1);
    service.enqueue("POST", u"/api/ads/internal/a1/event/"_s, ScriptedResponse::json(200, R"({"accepted":false})"));
    EXPECT_EQ(record(item, u"impression"_s, 2000, 2000), NativeAdEventOutcome::rejected);
    // Not accepted: the impression may be sent again.
    service.enqueue("POST", u"/api/ads/internal/a1/event/"_s, ScriptedResponse::json(200, "{}"));
    EXPECT_EQ(record(item, u"impression"_s, 2000, 2000), NativeAdEventOutcome::accepted);
}

TEST_F(NativeAdsTest, ANetworkFailureIsRetryable)
{
    loadAds(ad("a1", "feed_posts", 600));
    const NativeAdItem item = content.nativeAdsFor(u"feed_posts"_s)[0];
    service.enqueue("POST", u"/api/ads/internal/a1/event/"_s, ScriptedResponse::cutMidBody(R"({"accepted":true})", 3));
    EXPECT_EQ(record(item, u"click"_s), NativeAdEventOutcome::retryableFailure);
}

TEST_F(NativeAdsTest, ARejectedTokenDropsTheAdAtOnceAndForcesAReload)
{
    loadAds(ad("a1", "feed_posts", 600));
    const NativeAdItem item = content.nativeAdsFor(u"feed_posts"_s)[0];
    host.advanceMillis(16'000);
    service.enqueue("POST", u"/api/ads/internal/a1/event/"_s,
                    ScriptedResponse::json(403, R"({"detail":"Delivery_Token_Mismatch"})"));
    service.enqueue("GET", kAds, ScriptedResponse::held(ScriptedResponse::json(200, R"({"settings":)" + kSettings + "}")));
    EXPECT_EQ(record(item, u"click"_s), NativeAdEventOutcome::rejected);
    EXPECT_TRUE(content.nativeAdsFor(u"feed_posts"_s).isEmpty());
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(service.requestsTo(kAds).size(), 2);
    service.releaseHeld();
}

TEST_F(NativeAdsTest, ReloadsAreSpacedAndFollowAge)
{
    loadAds(ad("a1", "feed_posts", 3600));
    ASSERT_TRUE(TaskProbe<void>(content.ensureFreshNativeAds(true)).wait());
    EXPECT_EQ(service.requestsTo(kAds).size(), 1);
    host.advanceMillis(15'000);
    ASSERT_TRUE(TaskProbe<void>(content.ensureFreshNativeAds()).wait());
    EXPECT_EQ(service.requestsTo(kAds).size(), 1);
    host.advanceMillis(465'000);
    service.enqueue("GET", kAds, ScriptedResponse::json(200, R"({"settings":)" + kSettings + "}"));
    ASSERT_TRUE(TaskProbe<void>(content.ensureFreshNativeAds()).wait());
    EXPECT_EQ(service.requestsTo(kAds).size(), 2);
}

TEST_F(NativeAdsTest, AnAdNearItsExpiryReloadsOnceTheSpacingPassed)
{
    loadAds(ad("a1", "feed_posts", 30));
    ASSERT_EQ(content.nativeAdsFor(u"feed_posts"_s).size(), 1);
    host.advanceMillis(15'000);
    service.enqueue("GET", kAds, ScriptedResponse::json(200, R"({"settings":)" + kSettings + "}"));
    ASSERT_TRUE(TaskProbe<void>(content.ensureFreshNativeAds()).wait());
    EXPECT_EQ(service.requestsTo(kAds).size(), 2);
    EXPECT_TRUE(content.nativeAdsFor(u"feed_posts"_s).isEmpty());
}

TEST_F(NativeAdsTest, ABulkNotFoundAsksEachPlacementAndAllFailingDisablesAds)
{
    loadAds(ad("a1", "feed_posts", 600));
    service.enqueue("GET", kAds, ScriptedResponse::json(404, "{}"));
    for (int i = 0; i < 3; ++i) {
        service.enqueue("GET", kAds, ScriptedResponse::json(500, "{}"));
    }
    ASSERT_TRUE(TaskProbe<void>(content.loadNativeAds()).wait());
    const QList<RecordedRequest> asked = service.requestsTo(kAds);
    ASSERT_EQ(asked.size(), 5);
    EXPECT_EQ(asked[2].rawQuery, QByteArray("placement=feed_posts&limit=10"));
    EXPECT_EQ(asked[4].rawQuery, QByteArray("placement=shorts&limit=10"));
    EXPECT_FALSE(content.nativeAdConfig().enabled());
    EXPECT_FALSE(content.nativeAdsLoadedAt().has_value());
    EXPECT_TRUE(content.nativeAdsFor(u"feed_posts"_s).isEmpty());
}

TEST_F(NativeAdsTest, TwoClipReRequestsWithinFifteenSecondsShareOneOrGetNone)
{
    const QString path = u"/api/social/shorts/c 1/"_s;
    service.enqueue("GET", path, ScriptedResponse::held(ScriptedResponse::json(200, R"({"short":{"id":"c 1"}})")));
    TaskProbe<std::optional<ShortItem>> first(content.refreshShortAdDelivery(u" c 1 "_s));
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<std::optional<ShortItem>> joined(content.refreshShortAdDelivery(u"c 1"_s));
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(joined.wait());
    EXPECT_TRUE(first.value().has_value());
    EXPECT_TRUE(joined.value().has_value());
    host.advanceMillis(14'000);
    TaskProbe<std::optional<ShortItem>> tooSoon(content.refreshShortAdDelivery(u"c 1"_s));
    ASSERT_TRUE(tooSoon.wait());
    EXPECT_FALSE(tooSoon.value().has_value());
    EXPECT_EQ(service.requestsTo(path).size(), 1);
    EXPECT_EQ(service.requestsTo(path)[0].rawPath, QByteArray("/api/social/shorts/c%201/"));
}

} // namespace
} // namespace vesk::test
