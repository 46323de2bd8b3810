#include "core/models/playback_variant.h"
#include "core/models/short_item.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;
using vesk::test::js;

namespace {

QStringList ids(const std::vector<PlaybackVariant>& variants)
{
    QStringList out;
    for (const PlaybackVariant& variant : variants) {
        out.append(variant.id());
    }
    return out;
}

TEST(ShortItem, VideoOnlyClipGetsTheAutomaticVariant)
{
    const ShortItem clip = ShortItem::fromJson(jo(R"({"id":"c1","video_url":"https://cdn.vesk.test/c1.mp4"})"));
    EXPECT_EQ(clip.videoUrl(), QStringLiteral("https://cdn.vesk.test/c1.mp4"));
    ASSERT_EQ(clip.playbackVariants().size(), 1u);
    EXPECT_EQ(clip.playbackVariants()[0], PlaybackVariant::automatic(QStringLiteral("https://cdn.vesk.test/c1.mp4")));
    EXPECT_EQ(clip.playbackVariants()[0].label(), QStringLiteral("Авто"));
    EXPECT_EQ(clip.preferredPlaybackUrl(), QStringLiteral("https://cdn.vesk.test/c1.mp4"));
    EXPECT_EQ(clip.publicationKey(), QStringLiteral("short:c1"));
    EXPECT_FALSE(clip.canEdit());
    EXPECT_EQ(clip.audience(), QStringLiteral("public"));
    EXPECT_EQ(clip.derivativeKind(), QStringLiteral("original"));
    EXPECT_TRUE(clip.autoCaptions() && clip.copyrightCheck() && clip.allowRemix() && clip.commentsEnabled());
}

TEST(ShortItem, VariantMapKeepsItsOrderAfterTheAutomaticOne)
{
    const ShortItem clip = ShortItem::fromJson(jo(R"({"id":"c","playback_url":"https://cdn.vesk.test/c/master.m3u8",
        "playback_variants":{"mobile_hd":{"url":"https://cdn.vesk.test/c/mhd.mp4"},
                             "zeta":"https://cdn.vesk.test/c/z.mp4",
                             "feed_hd":{"url":"https://cdn.vesk.test/c/fhd.mp4","label":"HD"},
                             "alpha":null}})"));
    EXPECT_EQ(ids(clip.playbackVariants()),
              (QStringList{QStringLiteral("auto"), QStringLiteral("mobile_hd"), QStringLiteral("zeta"), QStringLiteral("feed_hd")}));
    EXPECT_EQ(clip.preferredPlaybackUrl(), QStringLiteral("https://cdn.vesk.test/c/fhd.mp4"));
}

TEST(ShortItem, AdaptiveOnlyVariantsPlayTheVideoUrl)
{
    const ShortItem hls = ShortItem::fromJson(jo(R"({"playback_url":" https://cdn.vesk.test/m.m3u8 ",
        "playback_variants":[{"id":"hls_feed_hd","url":"https://cdn.vesk.test/hd.m3u8"}]})"));
    EXPECT_EQ(hls.preferredPlaybackUrl(), QStringLiteral("https://cdn.vesk.test/m.m3u8"));
    EXPECT_EQ(ShortItem::fromJson(JsonObject()).preferredPlaybackUrl(), QString());
    const ShortItem noVideo = ShortItem::fromJson(jo(R"({"playback_variants":[{"id":"adaptive","url":"https://cdn.vesk.test/a"}]})"));
    EXPECT_EQ(noVideo.preferredPlaybackUrl(), QStringLiteral("https://cdn.vesk.test/a"));
    const ShortItem plainFirst = ShortItem::fromJson(jo(R"({"playback_variants":[{"id":"x1","url":"https://cdn.vesk.test/1.mp4"},
        {"id":"mobile_sd","url":"https://cdn.vesk.test/2.m3u8"}]})"));
    EXPECT_EQ(plainFirst.preferredPlaybackUrl(), QStringLiteral("https://cdn.vesk.test/1.mp4"));
    const ShortItem sourceCopy = ShortItem::fromJson(jo(R"({"playback_variants":[{"id":"a","url":"https://cdn.vesk.test/a.mp4"},
        {"id":"source_copy","url":"https://cdn.vesk.test/s.mp4"}]})"));
    EXPECT_EQ(sourceCopy.preferredPlaybackUrl(), QStringLiteral("https://cdn.vesk.test/s.mp4"));
}

TEST(ShortItem, VariantsFromTranscodeAndDuplicatesDropped)
{
    const ShortItem clip = ShortItem::fromJson(jo(R"({"transcode":{"playback_url":"https://cdn.vesk.test/t.mp4",
        "variants":[],"profiles":{"hd":"https://cdn.vesk.test/t.mp4","sd":{"url":"https://cdn.vesk.test/sd.mp4","label":"SD"}}}})"));
    EXPECT_EQ(clip.videoUrl(), QStringLiteral("https://cdn.vesk.test/t.mp4"));
    EXPECT_EQ(ids(clip.playbackVariants()), (QStringList{QStringLiteral("hd"), QStringLiteral("sd")}));
    EXPECT_EQ(clip.playbackVariants()[1].label(), QStringLiteral("SD"));

    const auto variants = playbackVariants(js(R"([{"id":"a","url":"u1"},{"id":"a","url":"u1"},{"id":"a","url":"u2"},{"url":"  "},7])"));
    EXPECT_EQ(variants.size(), 2u);
    const auto own = playbackVariants(js(R"({"k":{"id":"own","url":"u","profile":"p"}})"));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].id(), QStringLiteral("own"));
    const auto profile = playbackVariants(js(R"({"k":{"id":null,"url":"u"}})"));
    EXPECT_EQ(profile[0].id(), QStringLiteral("k"));
    const auto urlId = playbackVariants(js(R"([{"url":"/media/x.mp4"}])"));
    EXPECT_EQ(urlId[0].id(), QStringLiteral("/media/x.mp4"));
    EXPECT_EQ(urlId[0].url(), QStringLiteral("https://web.vesk.test/api/media/x.mp4"));
    EXPECT_TRUE(playbackVariants(js(R"("x")")).empty());
}

TEST(ShortItem, RepostCountersAndLikes)
{
    const ShortItem repost = ShortItem::fromJson(jo(R"({"id":"c","repost_id":"rp:77","likes_count":10,"liked":true,
        "stats":{"likes":3,"reposts":4}})"));
    EXPECT_EQ(repost.likes(), 3);
    EXPECT_EQ(repost.reposts(), 0);
    EXPECT_FALSE(repost.liked());
    EXPECT_EQ(repost.publicationKey(), QStringLiteral("short-repost:77"));
    const ShortItem plain = ShortItem::fromJson(jo(R"({"id":"c","likes_count":10,"stats":{"likes":3},"comments":[1],
        "viewer":{"is_liked":true}})"));
    EXPECT_EQ(plain.likes(), 10);
    EXPECT_EQ(plain.comments(), 0);
    EXPECT_TRUE(plain.liked());
    EXPECT_TRUE(ShortItem::fromJson(jo(R"({"repost":{"id":"1"},"viewer":{"is_liked":true}})")).liked());
    EXPECT_EQ(ShortItem::fromJson(jo(R"({"repost_id":"77"})")).publicationKey(), QStringLiteral("short-repost:77"));
}

TEST(ShortItem, CanEditIsAbsentWithoutTheKey)
{
    EXPECT_FALSE(ShortItem::fromJson(JsonObject()).canEdit().has_value());
    EXPECT_EQ(ShortItem::fromJson(jo(R"({"viewer":{"can_edit":null}})")).canEdit(), std::optional<bool>(false));
    EXPECT_EQ(ShortItem::fromJson(jo(R"({"can_edit":"yes"})")).canEdit(), std::optional<bool>(true));
}

TEST(ShortItem, DisclosureAndPaidPromotion)
{
    const ShortItem paid = ShortItem::fromJson(jo(R"({"publish_settings":{"paid_promotion":"yes"}})"));
    EXPECT_TRUE(paid.paidPromotion());
    EXPECT_TRUE(paid.adDisclosure().isAd());
    const ShortItem flagged = ShortItem::fromJson(jo(R"({"ad_disclosure":{"is_ad":true,"erid":"E"}})"));
    EXPECT_TRUE(flagged.paidPromotion());
    const ShortItem explicitNo = ShortItem::fromJson(jo(R"({"paid_promotion":false,"is_ad":true})"));
    EXPECT_FALSE(explicitNo.paidPromotion());
    EXPECT_TRUE(explicitNo.adDisclosure().isAd());
    EXPECT_TRUE(ShortItem::fromJson(jo(R"({"audio":{"moderation":{"disabled":1}}})")).audioDisabled());
    EXPECT_EQ(ShortItem::fromJson(jo(R"({"ad_overlay":{"size":"small"}})")).adOverlay(), nullptr);
}

TEST(ShortItem, CopyWithClearsOnlyThroughItsFlags)
{
    const ShortItem clip = ShortItem::fromJson(jo(R"({"id":"c","vesk":{"id":"v"},"can_edit":true})"));
    EXPECT_EQ(clip.copyWith({}), clip);
    const ShortItem cleared = clip.copyWith({.vesk = VeskItem::fromJson(jo(R"({"id":"w"})")), .clearVesk = true, .clearCanEdit = true});
    EXPECT_EQ(cleared.vesk(), nullptr);
    EXPECT_FALSE(cleared.canEdit().has_value());
    const ShortItem ad = clip.copyWith({.adDisclosure = AdDisclosure::fromJson(js(R"({"is_ad":true})"))});
    EXPECT_TRUE(ad.paidPromotion());
    EXPECT_EQ(clip.copyWith({.canEdit = false}).canEdit(), std::optional<bool>(false));
    EXPECT_EQ(clip.copyWith({.likes = 4}).likes(), 4);
    EXPECT_EQ(clip.copyWith({.likes = 4}).vesk()->id(), QStringLiteral("v"));
}

TEST(ShortItem, FreshCopyMergeFollowsTheIdentitySource)
{
    const ShortItem repostEntry = ShortItem::fromJson(jo(R"({"id":"c","repost_id":"rp:c","repost_text":"mine",
        "created_at":"2024-01-01T00:00:00Z","vesk":{"id":"reposter"},"stats":{"likes":3},"viewer":{"has_seen":true,"is_liked":true},
        "recommendation":{"request_id":"req","position":2},"title":"old","can_edit":true})"));
    const ShortItem fresh = ShortItem::fromJson(jo(R"({"id":"c","title":"new","likes_count":99,"vesk":{"id":"author"},
        "playback_url":"https://cdn.vesk.test/n.mp4","created_at":"2024-06-01T00:00:00Z","can_edit":true,
        "recommendation":{"request_id":"other","policy_version":5}})"));
    const ShortItem merged = repostEntry.withFreshContent(fresh);
    EXPECT_EQ(merged.title(), QStringLiteral("new"));
    EXPECT_EQ(merged.videoUrl(), QStringLiteral("https://cdn.vesk.test/n.mp4"));
    EXPECT_EQ(merged.playbackVariants().size(), 1u);
    EXPECT_EQ(merged.vesk()->id(), QStringLiteral("reposter"));
    EXPECT_EQ(merged.likes(), 3);
    EXPECT_TRUE(merged.liked());
    EXPECT_EQ(merged.repostId(), QStringLiteral("rp:c"));
    EXPECT_EQ(merged.repostText(), QStringLiteral("mine"));
    EXPECT_EQ(merged.createdAt(), *Instant::parseIso8601(u"2024-01-01T00:00:00Z"));
    EXPECT_EQ(merged.canEdit(), std::optional<bool>(false));
    EXPECT_TRUE(merged.hasSeen());
    EXPECT_EQ(merged.recommendationRequestId(), QStringLiteral("req"));
    EXPECT_EQ(merged.recommendationPosition(), 2);
    EXPECT_EQ(merged.recommendationPolicyVersion(), 5);

    const ShortItem other = ShortItem::fromJson(jo(R"({"id":"d","title":"x"})"));
    EXPECT_EQ(repostEntry.withFreshContent(other), repostEntry);

    const ShortItem same = ShortItem::fromJson(jo(R"({"id":"c","likes_count":1})"));
    const ShortItem sameFresh = ShortItem::fromJson(jo(R"({"id":"c","likes_count":8,"vesk":{"id":"v"}})"));
    const ShortItem sameMerged = same.withFreshContent(sameFresh);
    EXPECT_EQ(sameMerged.likes(), 8);
    ASSERT_NE(sameMerged.vesk(), nullptr);
    EXPECT_FALSE(sameMerged.canEdit().has_value());
    const ShortItem noVesk = sameFresh.withFreshContent(same);
    EXPECT_EQ(noVesk.vesk(), nullptr);
}

TEST(ShortItem, SourceUsers)
{
    const ShortItem clip = ShortItem::fromJson(jo(R"({"author":{"id":"a","avatar_url":"https://cdn.vesk.test/a.png"},"vesk":{"id":"v"}})"));
    EXPECT_EQ(clip.sourceUser().id(), QStringLiteral("v"));
    EXPECT_EQ(clip.sourceUser().avatarUrl(), QStringLiteral("https://cdn.vesk.test/a.png"));
    EXPECT_EQ(clip.originalSourceUser().id(), QStringLiteral("a"));
    const ShortItem repost = ShortItem::fromJson(jo(R"({"repost_id":"1","original_vesk":{"id":"o"},"vesk":{"id":"v"},"author":{"avatar_url":"x"}})"));
    EXPECT_EQ(repost.originalSourceUser().id(), QStringLiteral("o"));
    EXPECT_TRUE(repost.sourceUser().avatarUrl().isEmpty());
}

struct LabelCase {
    const char* json;
    const char16_t* display;
    const char16_t* detail;
};

TEST(PlaybackVariant, LabelsTable)
{
    const LabelCase cases[] = {
        {R"({"id":"x","label":" ","width":1080,"height":1920})", u"1080p", u"1080x1920"},
        {R"({"id":"x","width":720})", u"720w", u""},
        {R"({"id":"x","height":480})", u"480p", u""},
        {R"({"url":"u"})", u"u", u""},
        {R"({"id":"x","width":1080,"height":1920,"bitrate":2500000,"size_bytes":5242880})", u"1080p",
         u"1080x1920 · 2.5 Мбит/с · 5.0 МБ"},
        {R"({"id":"x","label":"HD","bitrate":"800k"})", u"HD", u"0.8 Мбит/с"},
    };
    for (const LabelCase& c : cases) {
        const PlaybackVariant variant = PlaybackVariant::fromJson(jo(c.json));
        EXPECT_EQ(variant.displayLabel(), QString::fromUtf16(c.display)) << c.json;
        EXPECT_EQ(variant.detailLabel(), QString::fromUtf16(c.detail)) << c.json;
    }
    EXPECT_EQ(PlaybackVariant().displayLabel(), QStringLiteral("Источник"));
}

TEST(PlaybackVariant, BitrateTable)
{
    const std::pair<const char*, qint64> cases[] = {
        {R"("2500k")", 2500000}, {R"("2500 kbps")", 2500000}, {R"("2.5 mbps")", 2500000}, {R"("2.5M")", 2500000},
        {R"("800000")", 800000}, {R"("2.5 Mb/s")", 3},        {R"("abc")", 0},          {R"("1.2.3k")", 0},
        {R"(".")", 0},           {"1500.5", 1501},            {"true", 0},              {"4000", 4000},
        {"null", 0},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(bitrate(js(json)), expected) << json;
    }
}

TEST(PlaybackVariant, FormatBytesTable)
{
    const std::pair<qint64, const char16_t*> cases[] = {
        {0, u""},           {-5, u""},           {1, u"1 Б"},         {1023, u"1023 Б"},
        {1024, u"1 КБ"},    {1536, u"2 КБ"},     {1048575, u"1024 КБ"}, {1048576, u"1.0 МБ"},
        {1572864, u"1.5 МБ"}, {1073741824, u"1.0 ГБ"}, {5368709120LL, u"5.0 ГБ"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(formatBytes(bytes), QString::fromUtf16(expected)) << bytes;
    }
}

} // namespace
