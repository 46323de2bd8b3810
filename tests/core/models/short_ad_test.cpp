#include "core/models/json_readers.h"
#include "core/models/short_ad_option.h"
#include "core/models/short_ad_overlay.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vesk;
using vesk::test::jo;
using vesk::test::js;

namespace {

const char* const kClick = "https://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1";

JsonObject validOverlay()
{
    return jo(R"({"id":"ov1","size":"large","slot":"bottom","media_url":"https://cdn.vesk.test/ads/a.jpg",
        "advertiser_name":"ООО Ромашка","erid":"E1","delivery_id":"d1","delivery_token":"t1",
        "click_url":"https://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1",
        "delivery_expires_at":"2999-01-01T00:00:00Z"})");
}

JsonObject with(JsonObject object, const char* key, JsonValue value)
{
    object.insert(QString::fromUtf8(key), std::move(value));
    return object;
}

JsonObject without(JsonObject object, const char* key)
{
    object.remove(QString::fromUtf8(key));
    return object;
}

TEST(ShortAdRules, SlotAndSizeWords)
{
    EXPECT_EQ(ShortAdSlot::parse(js(R"(" Small-Top-Left ")")), ShortAdSlot(ShortAdSlot::topLeft));
    EXPECT_EQ(ShortAdSlot::parse(js(R"("bottom-center")")), ShortAdSlot(ShortAdSlot::bottom));
    EXPECT_EQ(ShortAdSlot::parse(js(R"("LARGE_BOTTOM")")), ShortAdSlot(ShortAdSlot::bottom));
    EXPECT_EQ(ShortAdSlot::parse(js(R"("small_bottom_left")")), ShortAdSlot(ShortAdSlot::bottomLeft));
    EXPECT_EQ(ShortAdSlot::parse(js(R"("top_center")")), ShortAdSlot(ShortAdSlot::topCenter));
    EXPECT_FALSE(ShortAdSlot::parse(js(R"("middle")")));
    EXPECT_FALSE(ShortAdSlot::parse(js("null")));
    EXPECT_EQ(ShortAdSize::parse(js(R"(" LARGE ")")), ShortAdSize(ShortAdSize::large));
    EXPECT_FALSE(ShortAdSize::parse(js(R"("medium")")));
    EXPECT_FALSE(ShortAdSize::parse(js("1")));

    EXPECT_TRUE(isAllowedShortAdPlacement(ShortAdSize::large, ShortAdSlot::bottom));
    EXPECT_FALSE(isAllowedShortAdPlacement(ShortAdSize::large, ShortAdSlot::topLeft));
    EXPECT_FALSE(isAllowedShortAdPlacement(ShortAdSize::small, ShortAdSlot::bottom));
    EXPECT_TRUE(isAllowedShortAdPlacement(ShortAdSize::small, ShortAdSlot::topCenter));
}

TEST(ShortAdRules, TrustedCreativeMedia)
{
    EXPECT_TRUE(isTrustedShortAdMediaUrl(u" https://cdn.vesk.test/a.jpg "));
    EXPECT_TRUE(isTrustedShortAdMediaUrl(u"https://storage.vesk.test/vesk-media-public/a.jpg"));
    EXPECT_TRUE(isTrustedShortAdMediaUrl(u"https://web.vesk.test./a.jpg"));
    // Trusted media, but not a service host.
    EXPECT_FALSE(isTrustedShortAdMediaUrl(u"https://media.gif-one.vesk.test/a.gif"));
    EXPECT_FALSE(isTrustedShortAdMediaUrl(u"http://cdn.vesk.test/a.jpg"));
    EXPECT_FALSE(isTrustedShortAdMediaUrl(u"https://cdn.vesk.test:8443/a.jpg"));
    EXPECT_FALSE(isTrustedShortAdMediaUrl(u"https://web.vesk.test/api/content-media/users/1/avatar/"));
    EXPECT_FALSE(isTrustedShortAdMediaUrl(u""));
}

struct ClickCase {
    const char* url;
    bool recognized;
};

TEST(ShortAdRules, RecognizedClickUrlTable)
{
    const ClickCase cases[] = {
        {kClick, true},
        {"https://web.vesk.test./api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", true},
        {"https://cdn.vesk.test/ads/short-overlays/A_b-9/click?delivery_token=t1&delivery_id=d1", true},
        {"https://web.vesk.test:443/x/y/ads/short-overlays/ov1/click/?delivery_id=d1&delivery_token=t1", true},
        {"https://web.vesk.test:8443/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", false},
        {"https://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1#f", false},
        {"https://u@web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", false},
        {"https://web.vesk.test/api//ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", false},
        {"https://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1&x=1", false},
        {"https://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_id=d1", false},
        {"https://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t2", false},
        {"https://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1", false},
        {"https://web.vesk.test/api/ads/short-overlays/ov.1/click?delivery_id=d1&delivery_token=t1", false},
        {"https://web.vesk.test/api/ads/short-overlays/ov1/open?delivery_id=d1&delivery_token=t1", false},
        {"https://web.vesk.test/ads/short-overlays/click?delivery_id=d1&delivery_token=t1", false},
        {"http://web.vesk.test/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", false},
        {"https://evil.example/api/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", false},
        {"https://web.vesk.test.evil.example/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", false},
        {"https://media.gif-one.vesk.test/ads/short-overlays/ov1/click?delivery_id=d1&delivery_token=t1", false},
    };
    for (const ClickCase& c : cases) {
        EXPECT_EQ(isRecognizedShortAdClickUrl(QString::fromUtf8(c.url), u" d1 ", u"t1"), c.recognized) << c.url;
    }
    EXPECT_FALSE(isRecognizedShortAdClickUrl(QString::fromUtf8(kClick), u"", u"t1"));
    EXPECT_FALSE(isRecognizedShortAdClickUrl(QString::fromUtf8(kClick), u"d1", u"  "));
}

TEST(ShortAdRules, FirstPartyClickNeedsTheApiBasePathHostAndPort)
{
    EXPECT_TRUE(isFirstPartyShortAdClickUrl(QString::fromUtf8(kClick), u"https://web.vesk.test/api", u"d1", u"t1"));
    EXPECT_TRUE(isFirstPartyShortAdClickUrl(QString::fromUtf8(kClick), u"https://WEB.vesk.test:443/api/", u"d1", u"t1"));
    EXPECT_FALSE(isFirstPartyShortAdClickUrl(QString::fromUtf8(kClick), u"https://web.vesk.test/v2", u"d1", u"t1"));
    EXPECT_FALSE(isFirstPartyShortAdClickUrl(QString::fromUtf8(kClick), u"https://web.vesk.test", u"d1", u"t1"));
    EXPECT_FALSE(isFirstPartyShortAdClickUrl(QString::fromUtf8(kClick), u"https://api.vesk.test/api", u"d1", u"t1"));
    EXPECT_FALSE(isFirstPartyShortAdClickUrl(QString::fromUtf8(kClick), u"https://web.vesk.test:8443/api", u"d1", u"t1"));
    EXPECT_TRUE(isFirstPartyShortAdClickUrl(
        u"https://api2.vesk.test:8443/api/ads/short-overlays/k/click?delivery_id=d1&delivery_token=t1",
        u"https://api2.vesk.test:8443/api", u"d1", u"t1"));
    EXPECT_FALSE(isFirstPartyShortAdClickUrl(QString::fromUtf8(kClick), u"https://web.vesk.test/api", u"d1", u"other"));
}

TEST(ShortAdOverlay, TryParseNeedsSizeSlotAndContract)
{
    const auto overlay = ShortAdOverlay::tryParse(JsonValue(validOverlay()));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->size(), ShortAdSize(ShortAdSize::large));
    EXPECT_EQ(overlay->slot(), ShortAdSlot(ShortAdSlot::bottom));
    EXPECT_EQ(overlay->disclosure(), QStringLiteral("Реклама"));
    EXPECT_EQ(overlay->ctaLabel(), QStringLiteral("Перейти"));
    EXPECT_TRUE(overlay->isUsable());

    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue(without(validOverlay(), "size"))));
    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue(with(validOverlay(), "size", QStringLiteral("medium")))));
    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue(with(validOverlay(), "slot", QStringLiteral("top_left")))));
    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue(with(validOverlay(), "erid", QStringLiteral("  ")))));
    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue(with(validOverlay(), "media_url", QStringLiteral("https://evil.example/a.jpg")))));
    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue(with(validOverlay(), "delivery_token", QStringLiteral("t2")))));
    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue(without(validOverlay(), "id"))));
    EXPECT_FALSE(ShortAdOverlay::tryParse(js("[1]")));
    EXPECT_FALSE(ShortAdOverlay::tryParse(JsonValue()));

    // The first present key wins; an empty value then takes the default.
    const auto renamed = ShortAdOverlay::tryParse(JsonValue(with(with(without(validOverlay(), "size"), "creative_size",
        QStringLiteral("Small")), "slot", QStringLiteral("Small-Top-Left"))));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->slot(), ShortAdSlot(ShortAdSlot::topLeft));
    const auto emptyDisclosure = ShortAdOverlay::tryParse(JsonValue(with(validOverlay(), "disclosure", QString())));
    ASSERT_TRUE(emptyDisclosure);
    EXPECT_EQ(emptyDisclosure->disclosure(), QStringLiteral("Реклама"));
    const auto padded = ShortAdOverlay::fromJson(JsonValue(with(validOverlay(), "advertiser_name", QStringLiteral("  A  "))));
    EXPECT_EQ(padded.advertiser(), QStringLiteral("A"));
    EXPECT_EQ(ShortAdOverlay::fromJson(JsonValue()).slot(), ShortAdSlot(ShortAdSlot::topCenter));
}

TEST(ShortAdOverlay, FreshnessNeedsMoreThanTenSeconds)
{
    const Instant expiry = *Instant::parseIso8601(u"2024-05-01T10:00:00Z");
    const ShortAdOverlay overlay = ShortAdOverlay::fromJson(
        JsonValue(with(validOverlay(), "delivery_expires_at", QStringLiteral(" 2024-05-01T10:00:00Z "))));
    EXPECT_EQ(overlay.deliveryExpiresAt(), expiry);
    EXPECT_TRUE(overlay.isFresh(expiry.plusMicros(-10'000'001)));
    EXPECT_FALSE(overlay.isFresh(expiry.plusMicros(-10'000'000)));
    EXPECT_FALSE(overlay.isUsable(expiry));
    const ShortAdOverlay noExpiry = ShortAdOverlay::fromJson(JsonValue(without(validOverlay(), "delivery_expires_at")));
    EXPECT_TRUE(noExpiry.hasValidContract());
    EXPECT_FALSE(noExpiry.isFresh(expiry));
    const ShortAdOverlay fallbackKey = ShortAdOverlay::fromJson(JsonValue(with(without(validOverlay(), "delivery_expires_at"),
        "expired_at", QStringLiteral("2024-05-01T10:00:00Z"))));
    EXPECT_EQ(fallbackKey.deliveryExpiresAt(), expiry);

    const ShortAdOverlay other = ShortAdOverlay::fromJson(JsonValue(with(validOverlay(), "delivery_token", QStringLiteral("t9"))));
    EXPECT_TRUE(sameDelivery(overlay, noExpiry));
    EXPECT_FALSE(sameDelivery(overlay, other));
}

JsonObject validOption()
{
    return jo(R"({"option_token":"tok","assignment_id":"as1","offer":{"id":"of1"},"creative":{"id":"cr1","media_url":"https://cdn.vesk.test/c.jpg"},
        "variant_id":"va1","size":"small","allowed_slots":["top_left",{"slot":"bottom_left"},{"name":"top-center"},"bottom","top_left","x"],
        "organization":{"name":"Org"},"erid":"E","expires_at":"2999-01-01T00:00:00Z"})");
}

TEST(ShortAdOption, SlotsFreshnessAndUse)
{
    const ShortAdOption option = ShortAdOption::fromJson(validOption());
    EXPECT_EQ(option.offerId(), QStringLiteral("of1"));
    EXPECT_EQ(option.creativeId(), QStringLiteral("cr1"));
    EXPECT_EQ(option.mediaUrl(), QStringLiteral("https://cdn.vesk.test/c.jpg"));
    EXPECT_EQ(option.advertiser(), QStringLiteral("Org"));
    EXPECT_EQ(option.allowedSlots(), (std::vector<ShortAdSlot>{ShortAdSlot::topLeft, ShortAdSlot::bottomLeft,
                                                               ShortAdSlot::topCenter}));
    EXPECT_TRUE(option.isUsable());
    EXPECT_TRUE(option.permits(ShortAdSlot::topLeft));
    EXPECT_FALSE(option.permits(ShortAdSlot::bottom));

    const ShortAdOption sizeless = ShortAdOption::fromJson(without(validOption(), "size"));
    EXPECT_TRUE(sizeless.allowedSlots().empty());
    EXPECT_FALSE(sizeless.isUsable());

    const Instant expiry = *Instant::parseIso8601(u"2024-05-01T10:00:00Z");
    const ShortAdOption timed = ShortAdOption::fromJson(with(validOption(), "expires_at", QStringLiteral("2024-05-01T10:00:00Z")));
    EXPECT_TRUE(timed.isUsable(expiry.plusMicros(-300'000'001)));
    EXPECT_FALSE(timed.isUsable(expiry.plusMicros(-300'000'000)));

    EXPECT_TRUE(option.sameCreativeAs(ShortAdOption::fromJson(with(validOption(), "option_token", QStringLiteral("other")))));
    EXPECT_FALSE(option.sameCreativeAs(ShortAdOption::fromJson(with(validOption(), "size", QStringLiteral("large")))));
    EXPECT_FALSE(ShortAdOption::fromJson(without(validOption(), "assignment_id"))
                     .sameCreativeAs(ShortAdOption::fromJson(without(validOption(), "assignment_id"))));
}

TEST(ShortAdOptions, ActiveOnlyWithExactTrueAndAList)
{
    JsonArray rows{JsonValue(validOption()), JsonValue(without(without(validOption(), "size"), "expires_at")), JsonValue(7)};
    const JsonObject body{{QStringLiteral("partner_program_active"), true}, {QStringLiteral("offers"), rows}};
    const ShortAdOptions options = ShortAdOptions::fromJson(body);
    EXPECT_TRUE(options.partnerProgramActive());
    EXPECT_EQ(options.options().size(), 1u);
    EXPECT_TRUE(options.sawOptionsWithoutExpiry());

    const JsonObject textTrue{{QStringLiteral("partner_program_active"), QStringLiteral("true")}, {QStringLiteral("offers"), rows}};
    EXPECT_EQ(ShortAdOptions::fromJson(textTrue), ShortAdOptions());
    const JsonObject noList{{QStringLiteral("partner_program_active"), true}, {QStringLiteral("results"), JsonObject()}};
    EXPECT_FALSE(ShortAdOptions::fromJson(noList).partnerProgramActive());
    const JsonObject empty{{QStringLiteral("partner_program_active"), true}, {QStringLiteral("data"), JsonArray()}};
    EXPECT_TRUE(ShortAdOptions::fromJson(empty).partnerProgramActive());
    EXPECT_FALSE(ShortAdOptions::fromJson(empty).sawOptionsWithoutExpiry());
}

TEST(ShortAdRules, EventIdsAreRandomVersionFourUuids)
{
    const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = newShortAdEventId();
        EXPECT_EQ(id.size(), 36);
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

} // namespace
