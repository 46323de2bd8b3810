#include "core/media/playback/adaptive_video_quality.h"
#include "core/media/playback/video_playback_identity.h"
#include "core/media/video_network_estimate.h"
#include "core/media/video_transfer_probe.h"
#include "core/models/short_item.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

constexpr qint64 kNow = 1'800'000'000'000;

PlaybackVariant variant(const char* id, qint64 height, qint64 sizeBytes = 0, qint64 bitrate = 0, const char* url = nullptr)
{
    PlaybackVariant::Fields fields;
    fields.id = QString::fromUtf8(id);
    fields.url = url ? QString::fromUtf8(url) : QStringLiteral("https://cdn.vesk.test/v/") + fields.id + QStringLiteral(".mp4");
    fields.width = height > 0 ? height * 16 / 9 : 0;
    fields.height = height;
    fields.sizeBytes = sizeBytes;
    fields.bitrate = bitrate;
    return PlaybackVariant(std::move(fields));
}

QStringList idsOf(const std::vector<PlaybackVariant>& variants)
{
    QStringList ids;
    for (const PlaybackVariant& v : variants) {
        ids.append(v.id());
    }
    return ids;
}

TEST(VideoNetworkEstimate, RisesSlowlyFallsFastAndForgetsStaleValues)
{
    struct Case {
        const char* name;
        double first;
        qint64 gapMs;
        double second;
        double expected;
    };
    const Case cases[] = {
        {"rise", 40'000, 1'000, 100'000, 52'000},
        {"fall", 100'000, 1'000, 20'000, 56'000},
        {"45 s still fresh", 40'000, 45'000, 100'000, 52'000},
        {"46 s old is replaced", 40'000, 46'000, 100'000, 100'000},
        {"below the smallest sample", 40'000, 1'000, 15'999, 40'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoNetworkEstimate estimate;
        estimate.record(kNow, c.first);
        estimate.record(kNow + c.gapMs, c.second);
        ASSERT_TRUE(estimate.bitsPerSecond());
        EXPECT_DOUBLE_EQ(*estimate.bitsPerSecond(), c.expected);
    }
    VideoNetworkEstimate estimate;
    estimate.record(kNow, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(estimate.bitsPerSecond());
    estimate.record(kNow, 50'000);
    EXPECT_FALSE(estimate.fresh(kNow + 46'000));
    EXPECT_FALSE(estimate.fresh(kNow - 1)) << "a clock that went back reads nothing";
}

TEST(VideoTransferProbe, WindowsNeedTimeBytesAndSteadyChunks)
{
    struct Chunk {
        qint64 atMs;
        qint64 bytes;
    };
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        qint64 finishAtMs;
        std::optional<double> expected;
    };
    const Case cases[] = {
        // The opening chunk is not counted: 4 × 16 KiB over 400 ms.
        {"steady flow", {{0, 16'384}, {100, 16'384}, {200, 16'384}, {300, 16'384}, {400, 16'384}}, 400,
         65'536.0 * 8'000 / 400},
        {"a 60 000-byte body", {{0, 20'000}, {100, 20'000}, {400, 20'000}}, 400, std::nullopt},
        {"a 1.6 s gap opens a new window without its chunk",
         {{0, 1'000}, {1'600, 65'536}, {1'700, 32'768}, {1'800, 32'768}}, 1'800, 65'536.0 * 8'000 / 200},
        {"recorded at the end after 40 ms", {{0, 1'000}, {20, 40'000}, {40, 30'000}}, 40, 70'000.0 * 8'000 / 40},
        {"too short at the end", {{0, 1'000}, {20, 70'000}}, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoNetworkEstimate estimate;
        VideoTransferProbe probe(estimate, [] { return kNow; });
        for (const Chunk& chunk : c.chunks) {
            probe.addBytes(chunk.bytes, kNow + chunk.atMs);
        }
        probe.finish(kNow + c.finishAtMs);
        if (c.expected) {
            ASSERT_TRUE(estimate.bitsPerSecond());
            EXPECT_DOUBLE_EQ(*estimate.bitsPerSecond(), *c.expected);
        } else {
            EXPECT_FALSE(estimate.bitsPerSecond());
        }
    }
}

TEST(VideoVariants, EdgesBitratesAndAdaptiveRenditions)
{
    PlaybackVariant::Fields labelled;
    labelled.id = QStringLiteral("q");
    labelled.label = QStringLiteral("HD 720p");
    EXPECT_EQ(videoVariantEdge(PlaybackVariant(labelled)), 720);
    PlaybackVariant::Fields named;
    named.id = QStringLiteral("mobile_low");
    EXPECT_EQ(videoVariantEdge(PlaybackVariant(named)), 360);
    EXPECT_EQ(videoVariantEdge(variant("wide", 1080)), 1080);

    EXPECT_EQ(videoVariantBitrate(variant("a", 720, 1'000'001), 8'000), 1'000'001) << "ceiling of the average";
    EXPECT_EQ(videoVariantBitrate(variant("a", 720, 0, 1'000'000), 8'000), 1'096'000);
    EXPECT_EQ(videoVariantBitrate(variant("a", 360), 0), 650'000);
    EXPECT_EQ(videoVariantBitrate(variant("a", 480), 0), 1'050'000);
    EXPECT_EQ(videoVariantBitrate(variant("a", 720), 0), 1'900'000);
    EXPECT_EQ(videoVariantBitrate(variant("a", 1080), 0), 3'600'000);

    EXPECT_TRUE(isAdaptiveVideoVariant(variant("x", 0, 0, 0, "https://cdn.vesk.test/hls/master.m3u8")));
    EXPECT_TRUE(isAdaptiveVideoVariant(variant("HLS", 720)));
    EXPECT_FALSE(isAdaptiveVideoVariant(variant("mp4", 720)));
}

TEST(VideoQualityLadder, TieBreaksAndSourceOnlyLadders)
{
    struct Case {
        const char* name;
        std::vector<PlaybackVariant> variants;
        QStringList ladder;
    };
    const Case cases[] = {
        {"smaller size wins", {variant("b", 720, 900), variant("a", 720, 1'000)}, {QStringLiteral("b")}},
        {"equal sizes: smaller bitrate", {variant("b", 720, 900, 5), variant("a", 720, 900, 7)}, {QStringLiteral("b")}},
        {"a size missing: smaller bitrate", {variant("b", 720, 0, 9), variant("a", 720, 900, 7)}, {QStringLiteral("a")}},
        {"then the smaller id", {variant("b", 720), variant("a", 720)}, {QStringLiteral("a")}},
        {"sources dropped beside others", {variant("source", 1080), variant("mobile", 480)}, {QStringLiteral("mobile")}},
        {"sources only", {variant("source_copy", 1080), variant("source", 720)},
         {QStringLiteral("source"), QStringLiteral("source_copy")}},
        {"auto, adaptive, empty URL and unknown edge dropped",
         {variant("auto", 720), variant("hls", 720), variant("e", 720, 0, 0, " "), variant("n", 0), variant("k", 360)},
         {QStringLiteral("k")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(videoQualityLadder(c.variants)), c.ladder);
    }
}

TEST(AdaptiveVideoQuality, InitialChoice)
{
    const std::vector<PlaybackVariant> ladder{variant("720", 720), variant("1080", 1080), variant("1440", 1440)};
    struct Case {
        const char* name;
        std::vector<PlaybackVariant> variants;
        std::optional<double> estimate;
        qint64 estimateAgeMs;
        qint64 targetEdge;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"no estimate at 2160", ladder, std::nullopt, 0, 2160, QStringLiteral("1080")},
        {"3 000 000 bit/s", ladder, 3'000'000, 0, 2160, QStringLiteral("720")},
        {"a 46 s old estimate is none", ladder, 100'000, 46'000, 2160, QStringLiteral("1080")},
        {"nothing fits: the lowest", ladder, 100'000, 0, 2160, QStringLiteral("720")},
        {"edge limit 1.1 × target", ladder, std::nullopt, 0, 360, QStringLiteral("720")},
        {"no ladder", {variant("hls", 720)}, std::nullopt, 0, 1080, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoNetworkEstimate estimate;
        if (c.estimate) {
            estimate.record(kNow - c.estimateAgeMs, *c.estimate);
        }
        const AdaptiveVideoQuality quality(estimate);
        const std::optional<PlaybackVariant> chosen = quality.initial(c.variants, 0, kNow, c.targetEdge);
        EXPECT_EQ(chosen ? std::optional(chosen->id()) : std::nullopt, c.expected);
    }
}

TEST(AdaptiveVideoQuality, ObserveStepsDownOnlyWhenItShould)
{
    const std::vector<PlaybackVariant> ladder{variant("360", 360), variant("720", 720), variant("1080", 1080)};
    AdaptiveVideoQuality::Sample base;
    base.source = QStringLiteral("1080");
    base.durationMs = 60'000;
    base.variants = ladder;
    base.positionMs = 10'000;
    base.bufferedEndMs = 10'500;
    struct Case {
        const char* name;
        qint64 startedAgoMs;
        std::function<void(AdaptiveVideoQuality::Sample&)> change;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"thin buffer on a slow network", 3'000, {}, QStringLiteral("360")},
        {"within 2.5 s of the start", 2'000, {}, std::nullopt},
        {"paused", 3'000, [](auto& s) { s.paused = true; }, std::nullopt},
        {"seeking", 3'000, [](auto& s) { s.seeking = true; }, std::nullopt},
        {"near the end", 3'000, [](auto& s) { s.positionMs = 59'000; }, std::nullopt},
        {"the lowest rung", 3'000, [](auto& s) { s.source = QStringLiteral("360"); }, std::nullopt},
        {"a one-rung ladder", 3'000, [](auto& s) { s.variants = {variant("1080", 1080)}; }, std::nullopt},
        {"enough buffered", 3'000, [](auto& s) { s.bufferedEndMs = 20'000; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoNetworkEstimate estimate;
        estimate.record(kNow, 1'000'000);
        AdaptiveVideoQuality quality(estimate);
        quality.sourceStarted(QStringLiteral("1080"), kNow - c.startedAgoMs, 10'500);
        AdaptiveVideoQuality::Sample sample = base;
        sample.nowMs = kNow;
        if (c.change) {
            c.change(sample);
            if (sample.source != base.source) {
                quality.sourceStarted(sample.source, kNow - c.startedAgoMs, 10'500);
            }
        }
        const std::optional<PlaybackVariant> step = quality.observe(sample);
        EXPECT_EQ(step ? std::optional(step->id()) : std::nullopt, c.expected);
    }
}

TEST(AdaptiveVideoQuality, AStallOfEightHundredMillisecondsStepsOneRungWithoutAnEstimate)
{
    VideoNetworkEstimate estimate;
    AdaptiveVideoQuality quality(estimate);
    const std::vector<PlaybackVariant> ladder{variant("360", 360), variant("720", 720), variant("1080", 1080)};
    quality.sourceStarted(QStringLiteral("1080"), kNow - 10'000, 0);
    AdaptiveVideoQuality::Sample sample;
    sample.source = QStringLiteral("1080");
    sample.durationMs = 60'000;
    sample.variants = ladder;
    sample.isBuffering = true;
    sample.positionMs = 5'000;
    sample.bufferedEndMs = 5'000;
    sample.nowMs = kNow;
    EXPECT_FALSE(quality.observe(sample));
    sample.nowMs = kNow + 799;
    EXPECT_FALSE(quality.observe(sample));
    sample.nowMs = kNow + 800;
    const std::optional<PlaybackVariant> step = quality.observe(sample);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->id(), QStringLiteral("720"));
}

TEST(VideoPlaybackIdentity, SignaturesOrderAndFragmentsDoNotCount)
{
    const QString identity =
        videoPlaybackResourceIdentity(QStringLiteral("https://cdn.vesk.test/v/a.mp4?b=2&a=1&X-Amz-Signature=s&Expires=9"));
    EXPECT_EQ(identity, QStringLiteral("https://cdn.vesk.test/v/a.mp4?a=1&b=2"));
    EXPECT_EQ(videoPlaybackResourceIdentity(QStringLiteral(" https://cdn.vesk.test/v/a.mp4?a=1&token=t&b=2#t=3 ")),
              identity);
    EXPECT_EQ(videoPlaybackResourceIdentity(QStringLiteral("https://cdn.vesk.test/v/a.mp4?a=2&a=1")),
              QStringLiteral("https://cdn.vesk.test/v/a.mp4?a=2&a=1"))
        << "a repeated name keeps its values in order";
    EXPECT_EQ(videoPlaybackResourceIdentity(QStringLiteral("https://cdn.vesk.test/v/a.mp4?sig=1")),
              QStringLiteral("https://cdn.vesk.test/v/a.mp4"));
    const QString untrusted = QStringLiteral("https://elsewhere.example/v.mp4?sig=1&b=2&a=1");
    EXPECT_EQ(videoPlaybackResourceIdentity(untrusted), untrusted) << "an untrusted host keeps everything";
}

ShortItem clipWith(std::vector<PlaybackVariant> variants, bool locked = false)
{
    ShortItem::Fields fields;
    fields.id = QStringLiteral("c1");
    fields.videoUrl = QStringLiteral("https://cdn.vesk.test/v/video.mp4");
    fields.sourceVideoUrl = QStringLiteral("https://cdn.vesk.test/v/source.mp4");
    fields.playbackVariants = std::move(variants);
    fields.isLocked = locked;
    return ShortItem(std::move(fields));
}

TEST(FeedPreviewPlayback, AnHlsMasterWinsWhateverTheEstimateAndLockedClipsHaveNoCandidates)
{
    const PlaybackVariant master = variant("hls", 0, 0, 0, "https://cdn.vesk.test/c1/hls/master.m3u8");
    for (const double bits : {20'000.0, 50'000'000.0}) {
        VideoNetworkEstimate estimate;
        estimate.record(kNow, bits);
        EXPECT_EQ(feedPreviewPlaybackUrl(clipWith({variant("720", 720), master}), estimate, kNow), master.url());
    }
    VideoNetworkEstimate none;
    const ShortItem clip = clipWith({variant("720", 720), variant("1080", 1080)});
    EXPECT_EQ(feedPreviewPlaybackUrl(clip, none, kNow), QStringLiteral("https://cdn.vesk.test/v/1080.mp4"));
    EXPECT_EQ(feedPreviewPlaybackCandidates(clip, none, kNow),
              (QStringList{QStringLiteral("https://cdn.vesk.test/v/1080.mp4"),
                           QStringLiteral("https://cdn.vesk.test/v/video.mp4"),
                           QStringLiteral("https://cdn.vesk.test/v/720.mp4"),
                           QStringLiteral("https://cdn.vesk.test/v/source.mp4")}));
    EXPECT_TRUE(feedPreviewPlaybackCandidates(clipWith({variant("720", 720)}, true), none, kNow).isEmpty());
    EXPECT_EQ(originalClipPlaybackResourceIdentity(clip), QStringLiteral("https://cdn.vesk.test/v/source.mp4"));
}

} // namespace
} // namespace vesk::test
