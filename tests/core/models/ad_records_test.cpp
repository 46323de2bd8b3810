#include "core/json/json_writer.h"
#include "core/models/ad_disclosure.h"
#include "core/models/native_ad_items.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;
using vesk::test::js;

namespace {

TEST(AdDisclosure, ReaderTable)
{
    const AdDisclosure none = AdDisclosure::fromJson(JsonValue());
    EXPECT_EQ(none, AdDisclosure());
    EXPECT_FALSE(none.isAd());

    const AdDisclosure fallback = AdDisclosure::fromJson(JsonValue(), {.fallbackIsAd = true});
    EXPECT_TRUE(fallback.isAd());
    EXPECT_EQ(fallback.label(), QStringLiteral("Реклама"));
    EXPECT_TRUE(fallback.erid().isEmpty());
    EXPECT_FALSE(fallback.markWithoutToken());

    EXPECT_FALSE(AdDisclosure::fromJson(js(R"({"is_ad":false,"enabled":true})")).isAd());
    EXPECT_TRUE(AdDisclosure::fromJson(js(R"({"enabled":true})")).isAd());
    EXPECT_FALSE(AdDisclosure::fromJson(js(R"({"is_ad":false})"), {.fallbackIsAd = true}).isAd());
    EXPECT_TRUE(AdDisclosure::fromJson(js(R"({"is_ad":"yes"})")).isAd());
    EXPECT_FALSE(AdDisclosure::fromJson(js(R"({"is_ad":true,"erid":"E1","mark_without_token":true})")).markWithoutToken());
    EXPECT_TRUE(AdDisclosure::fromJson(js(R"({"is_ad":true,"label_only":true})")).markWithoutToken());
    // Not an advertisement: nothing else is read.
    EXPECT_EQ(AdDisclosure::fromJson(js(R"({"is_ad":0,"erid":"E","label":"L"})")), AdDisclosure());
}

TEST(AdDisclosure, WriterKeepsKeyOrderAndRoundTripsByteForByte)
{
    const char* written[] = {
        R"({"is_ad":true,"label":"Партнёр","erid":" 2Vtzq ","advertiser":"ООО Ромашка","ord":"ОРД-1","token_source":"ord","mark_without_token":false})",
        R"({"is_ad":true,"label":"Реклама","erid":"","advertiser":"","ord":"","token_source":"","mark_without_token":true})",
        R"({"is_ad":false,"label":"","erid":"","advertiser":"","ord":"","token_source":"","mark_without_token":false})",
    };
    for (const char* text : written) {
        const AdDisclosure read = AdDisclosure::fromJson(js(text));
        EXPECT_EQ(writeJson(read.toJson()), QByteArray(text));
        EXPECT_EQ(AdDisclosure::fromJson(JsonValue(read.toJson())), read);
    }
    AdDisclosure::Fields f;
    f.isAd = true;
    EXPECT_EQ(AdDisclosure(f).toJson()[u"label"], JsonValue(QStringLiteral("Реклама")));
    f.isAd = false;
    f.label = QStringLiteral("x");
    EXPECT_EQ(AdDisclosure(f).toJson()[u"label"], JsonValue(QString()));
}

TEST(AdDisclosure, EridLabelIsNotTrimmed)
{
    EXPECT_EQ(AdDisclosure::fromJson(js(R"({"is_ad":true,"erid":" "})")).eridLabel(), QStringLiteral("ERID:  "));
    EXPECT_EQ(AdDisclosure::fromJson(js(R"({"is_ad":true})")).eridLabel(), QString());
}

TEST(NativeAdDeliveryConfig, PlacementsAreClampedAndAlwaysThree)
{
    const NativeAdDeliveryConfig config = NativeAdDeliveryConfig::fromJson(js(
        R"({"enabled":true,"placements":{"feed_posts":{"enabled":true,"interval":1},
            "vesk_feed":{"interval":51},"other":{"enabled":true},"shorts":{"interval":"10"}}})"));
    EXPECT_TRUE(config.enabled());
    ASSERT_EQ(config.placements().size(), 3u);
    EXPECT_EQ(config.placements()[0].first, QStringLiteral("feed_posts"));
    EXPECT_EQ(config.placement(u"feed_posts"), (NativeAdPlacementSettings{true, 2}));
    EXPECT_EQ(config.placement(u"vesk_feed"), (NativeAdPlacementSettings{false, 50}));
    EXPECT_EQ(config.placement(u"shorts"), (NativeAdPlacementSettings{false, 10}));
    EXPECT_EQ(config.placement(u"other"), (NativeAdPlacementSettings{false, 6}));

    const NativeAdDeliveryConfig empty = NativeAdDeliveryConfig::fromJson(js("[1]"));
    EXPECT_FALSE(empty.enabled());
    EXPECT_EQ(empty.placement(u"shorts"), (NativeAdPlacementSettings{false, 6}));
    EXPECT_EQ(empty, NativeAdDeliveryConfig());
}

TEST(NativeAdItem, DefaultsAndContracts)
{
    const NativeAdItem ad = NativeAdItem::fromJson(jo(R"({"organization":{"name":"Org"}})"));
    EXPECT_FALSE(ad.id().isEmpty());
    EXPECT_EQ(ad.title(), QStringLiteral("Реклама"));
    EXPECT_EQ(ad.ctaLabel(), QStringLiteral("Открыть"));
    EXPECT_EQ(ad.advertiser(), QStringLiteral("Org"));
    EXPECT_EQ(ad.placement(), QStringLiteral("feed_posts"));
    EXPECT_EQ(ad.eridMode(), QStringLiteral("required"));
    EXPECT_FALSE(ad.hasVerifiedDelivery());
    EXPECT_FALSE(ad.hasSupportedEridContract());
    EXPECT_TRUE(ad.deliveryIsFresh());
    EXPECT_EQ(NativeAdItem::fromJson(JsonObject()).advertiser(), QStringLiteral("Рекламодатель"));
    EXPECT_EQ(NativeAdItem::fromJson(jo(R"({"media_url":"/media/a.png"})")).mediaUrl(), QStringLiteral("/media/a.png"));

    EXPECT_FALSE(NativeAdItem::fromJson(jo(R"({"delivery_token":"  ","delivery_id":"d"})")).hasVerifiedDelivery());
    EXPECT_TRUE(NativeAdItem::fromJson(jo(R"({"delivery_token":"t","delivery_id":"d"})")).hasVerifiedDelivery());
    EXPECT_TRUE(NativeAdItem::fromJson(jo(R"({"erid_mode":"admin_no_erid"})")).hasSupportedEridContract());
    EXPECT_FALSE(NativeAdItem::fromJson(jo(R"({"erid_mode":"ADMIN_NO_ERID"})")).hasSupportedEridContract());

    const NativeAdItem timed = NativeAdItem::fromJson(jo(R"({"delivery_expires_at":"2024-05-01T10:00:00Z"})"));
    const Instant expiry = *Instant::parseIso8601(u"2024-05-01T10:00:00Z");
    EXPECT_FALSE(timed.deliveryIsFresh(expiry));
    EXPECT_TRUE(timed.deliveryIsFresh(expiry.plusMicros(-1)));
    EXPECT_FALSE(timed.deliveryIsFresh());
    EXPECT_EQ(AdOffer::fromJson(jo(R"({"id":5,"brand":"b"})")).id(), QStringLiteral("5"));
}

} // namespace
