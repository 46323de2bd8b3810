#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/frame_renderer.h"
#include "desktop/video_editor/video_frame.h"
#include "tests/desktop/video_editor/ffmpeg_frames.h"
#include "tests/desktop/video_editor/plain_render.h"
#include "tests/desktop/video_editor/render_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace vesk::video_editor {
namespace {

using test::noiseFrame;
using test::options;
using test::picture;

const std::atomic<bool> kNotCancelled{false};

// One 1080p frame of ffmpeg's test pattern, decoded once for the suite.
const VideoFrame& pattern1080()
{
    static const VideoFrame frame = [] {
        const auto frames = test::testPattern(1920, 1080, 1);
        return frames ? frames->front() : VideoFrame{};
    }();
    return frame;
}

EditOptions fullEdit()
{
    return options({{"rotationDegrees", 12},
                    {"zoom", 1.3},
                    {"cropLeft", 0.05},
                    {"cropRight", 0.95},
                    {"cropTop", 0.05},
                    {"cropBottom", 0.95},
                    {"contrast", 0.2},
                    {"saturation", 0.3},
                    {"vignette", 0.5},
                    {"sharpness", 0.4}});
}

VideoFrame render(const EditTransform& t, const VideoFrame& decoded, const VideoPicture& p, unsigned threads = 3,
                  bool fastPath = true)
{
    FrameRenderer renderer(FrameRenderer::Settings{.threads = threads, .identityFastPath = fastPath});
    VideoFrame output;
    EXPECT_TRUE(renderer.RenderFrame(t, decoded, p, output, kNotCancelled));
    return output;
}

TEST(FrameRenderer, NoOptionsGivesTheInputByteForByteOnBothPaths)
{
    const VideoFrame& input = pattern1080();
    ASSERT_EQ(input.bytes.size(), 1920u * 1080 * 4);
    const EditTransform t = BuildEditTransform(picture(1920, 1080), {}, false);
    ASSERT_TRUE(isIdentityRender(t, input, picture(1920, 1080)));
    EXPECT_TRUE(render(t, input, picture(1920, 1080)).bytes == input.bytes);
    EXPECT_TRUE(render(t, input, picture(1920, 1080), 3, false).bytes == input.bytes);
}

TEST(FrameRenderer, AnythingButTheExactIdentityIsRendered)
{
    struct Case {
        const char* name;
        VideoPicture source;
        EditOptions options;
    };
    EditOptions flipped;
    flipped.flipY = true;
    const Case cases[] = {
        {"a tiny offset", picture(64, 36), options({{"offsetX", 1e-9}})},
        {"a tiny exposure", picture(64, 36), options({{"exposure", 1e-12}})},
        {"a tiny sharpness", picture(64, 36), options({{"sharpness", 1e-300}})},
        {"a crop", picture(64, 36), options({{"cropRight", 0.999}})},
        {"a zoom", picture(64, 36), options({{"zoom", 1.0000001}})},
        {"a flip", picture(64, 36), flipped},
        {"a container rotation", picture(36, 64, 180), {}},
        {"wide pixels", picture(64, 36, 0, 4, 3), {}},
        {"a larger source", picture(3840, 2160), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoFrame decoded = noiseFrame(c.source.width, c.source.height, 7);
        const EditTransform t = BuildEditTransform(c.source, c.options, false);
        EXPECT_FALSE(isIdentityRender(t, decoded, c.source));
    }
    // Even a no-op transform needs a decoded frame that really is the picture.
    const EditTransform t = BuildEditTransform(picture(64, 36), {}, false);
    EXPECT_TRUE(isIdentityRender(t, noiseFrame(64, 36, 1), picture(64, 36)));
    EXPECT_FALSE(isIdentityRender(t, noiseFrame(64, 35, 1), picture(64, 36)));
    VideoFrame shortFrame = noiseFrame(64, 36, 1);
    shortFrame.bytes.resize(shortFrame.bytes.size() - 4);
    EXPECT_FALSE(isIdentityRender(t, shortFrame, picture(64, 36)));
}

TEST(FrameRenderer, IdentityCopySetsTheFourthByteAsRenderingDoes)
{
    const VideoFrame decoded = noiseFrame(66, 34, 3);
    const EditTransform t = BuildEditTransform(picture(66, 34), {}, false);
    ASSERT_TRUE(isIdentityRender(t, decoded, picture(66, 34)));
    const VideoFrame fast = render(t, decoded, picture(66, 34));
    EXPECT_TRUE(fast.bytes == render(t, decoded, picture(66, 34), 2, false).bytes);
    for (std::size_t i = 0; i < fast.bytes.size(); ++i) {
        ASSERT_EQ(fast.bytes[i], i % 4 == 3 ? 255 : decoded.bytes[i]) << i;
    }
}

struct ReferenceCase {
    const char* name;
    VideoPicture source;
    EditOptions options;
    bool thumbnail = false;
};

EditOptions withFlags(EditOptions o, bool flipX, bool flipY, bool note)
{
    o.flipX = flipX;
    o.flipY = flipY;
    o.videoNote = note;
    return o;
}

// Every shape of edit against the plain per-pixel loop: the bytes must be
// exactly the same, whichever loops and threads produce them.
TEST(FrameRenderer, MatchesThePlainLoopByteForByte)
{
    const ReferenceCase cases[] = {
        {"full edit", picture(333, 187), fullEdit()},
        {"every option", picture(333, 187),
         options({{"rotationDegrees", -33}, {"zoom", 1.7}, {"offsetX", 0.3}, {"offsetY", -0.6}, {"cropLeft", 0.1},
                  {"cropTop", 0.2}, {"cropRight", 0.8}, {"perspectiveX", 0.4}, {"perspectiveY", -0.7},
                  {"exposure", 0.2}, {"blackPoint", 0.3}, {"contrast", -0.3}, {"definition", 0.6},
                  {"saturation", 0.4}, {"vibrance", -0.2}, {"brilliance", 0.5}, {"shadows", 0.3},
                  {"highlights", -0.4}, {"brightness", 0.1}, {"warmth", 0.7}, {"tint", -0.6},
                  {"noiseReduction", 0.8}, {"sharpness", 0.6}, {"vignette", 0.9}})},
        {"smoothing only", picture(333, 187), options({{"noiseReduction", 1}})},
        {"softening with smoothing", picture(333, 187), options({{"noiseReduction", 0.4}, {"sharpness", -1}})},
        {"vignette only", picture(333, 187), options({{"vignette", 1}})},
        {"turned 30 degrees, black corners", picture(333, 187), options({{"rotationDegrees", 30}})},
        {"bright offset greys the uncovered area", picture(333, 187),
         options({{"rotationDegrees", 200}, {"brightness", 1}, {"shadows", 1}})},
        {"container 90", picture(187, 333, 90), options({{"rotationDegrees", 7}, {"zoom", 1.1}})},
        {"container 180", picture(187, 333, 180), options({{"cropLeft", 0.2}, {"offsetX", 0.5}})},
        {"container 270 with quarter turns", picture(187, 333, 270),
         options({{"rotationQuarterTurns", 1}, {"rotationDegrees", 95}, {"sharpness", 0.3}})},
        {"wide pixels, flips and shear", picture(250, 187, 0, 4, 3),
         withFlags(options({{"perspectiveX", -1}, {"perspectiveY", 0.5}}), true, true, false)},
        {"tall pixels turned 90", picture(250, 187, 90, 3, 4), options({{"zoom", 2}, {"offsetY", 1}})},
        {"video note", picture(333, 187), withFlags(options({{"offsetX", -0.4}, {"vignette", 0.3}}), false, false, true)},
        {"thumbnail", picture(1000, 563), {}, true},
        {"upscaled crop", picture(333, 187), options({{"cropLeft", 0.45}, {"cropRight", 0.55}, {"cropTop", 0.4},
                                                      {"cropBottom", 0.5}})},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoFrame decoded = noiseFrame(c.source.width, c.source.height, 11);
        const EditTransform t = BuildEditTransform(c.source, c.options, c.thumbnail);
        VideoFrame expected;
        test::plainRenderFrame(t, decoded, c.source, expected);
        const VideoFrame output = render(t, decoded, c.source);
        ASSERT_EQ(output.width, t.width);
        ASSERT_EQ(output.height, t.height);
        EXPECT_TRUE(output.bytes == expected.bytes) << "largest difference "
                                                    << test::largestColourDifference(output, expected);
    }
}

TEST(FrameRenderer, FullEditOn1080pIsTheSameForOneTwoAndEightThreads)
{
    const VideoFrame& input = pattern1080();
    ASSERT_FALSE(input.bytes.empty());
    const EditTransform t = BuildEditTransform(picture(1920, 1080), fullEdit(), false);
    VideoFrame expected;
    test::plainRenderFrame(t, input, picture(1920, 1080), expected);
    for (unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        const VideoFrame output = render(t, input, picture(1920, 1080), threads);
        EXPECT_TRUE(output.bytes == expected.bytes)
            << "largest difference " << test::largestColourDifference(output, expected);
    }
}

TEST(FrameRenderer, ChannelsRoundHalfAwayFromZeroExactly)
{
    // Black in, the offset alone out: the byte is the offset, clamped and
    // rounded. 0.49999999999999994 is where ⌊v + 0.5⌋ would give 1.
    const std::pair<double, std::uint8_t> cases[] = {
        {0.49999999999999994, 0}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {127.49999999999999, 127}, {254.5, 255},
        {254.49999999999997, 254}, {1e300, 255}, {-3, 0}, {-0.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    const VideoFrame black = test::uniformFrame(6, 4, 0, 0, 0);
    for (const auto& [offset, byte] : cases) {
        SCOPED_TRACE(offset);
        EditTransform t = BuildEditTransform(picture(6, 4), {}, false);
        t.colour = {0, 0, 0, offset, 0, 0, 0, offset, 0, 0, 0, offset};
        const VideoFrame output = render(t, black, picture(6, 4));
        EXPECT_EQ(output.bytes[0], byte);
        EXPECT_EQ(output.bytes[1], byte);
        EXPECT_EQ(output.bytes[2], byte);
        if (!std::isnan(offset)) {
            VideoFrame expected;
            test::plainRenderFrame(t, black, picture(6, 4), expected);
            EXPECT_TRUE(output.bytes == expected.bytes);
        }
    }
}

TEST(FrameRenderer, ContainerRotation90EqualsFfmpegTransposeClock)
{
    const VideoFrame& input = pattern1080();
    ASSERT_FALSE(input.bytes.empty());
    const VideoPicture source = picture(1920, 1080, 90);
    const VideoFrame output = render(BuildEditTransform(source, {}, false), input, source);
    ASSERT_EQ(output.width, 1080u);
    ASSERT_EQ(output.height, 1920u);
    // The top-left pixel comes from the decoded bottom-left one.
    const std::size_t bottomLeft = std::size_t{1079} * 1920 * 4;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(output.bytes[c], input.bytes[bottomLeft + c]);
    }
    const auto turned = test::ffmpegFilter({input}, QStringLiteral("transpose=clock"), 1080, 1920);
    ASSERT_TRUE(turned);
    EXPECT_LE(test::largestColourDifference(output, turned->front()), 1);
}

TEST(FrameRenderer, RotationDegrees90TurnsThePictureClockwise)
{
    const VideoFrame& input = pattern1080();
    ASSERT_FALSE(input.bytes.empty());
    const EditTransform t = BuildEditTransform(
        picture(1920, 1080), options({{"rotationDegrees", 90}, {"aspectRatio", 1080.0 / 1920}}), false);
    const VideoFrame output = render(t, input, picture(1920, 1080));
    ASSERT_EQ(output.width, 1080u);
    ASSERT_EQ(output.height, 1920u);
    const auto turned = test::ffmpegFilter({input}, QStringLiteral("transpose=clock"), 1080, 1920);
    ASSERT_TRUE(turned);
    EXPECT_LE(test::largestColourDifference(output, turned->front()), 1);
}

TEST(FrameRenderer, TiltedPictureLeavesBlackCornersUnlessZoomed)
{
    const VideoFrame grey = test::uniformFrame(320, 180, 90, 160, 40);
    const auto isBlack = [](const VideoFrame& f, std::size_t pixel) {
        return f.bytes[pixel * 4] == 0 && f.bytes[pixel * 4 + 1] == 0 && f.bytes[pixel * 4 + 2] == 0;
    };
    const VideoFrame tilted = render(BuildEditTransform(picture(320, 180), options({{"rotationDegrees", 30}}), false),
                                     grey, picture(320, 180));
    ASSERT_EQ(tilted.width, 320u);
    ASSERT_EQ(tilted.height, 180u);
    const std::size_t last = std::size_t{320} * 180 - 1;
    for (std::size_t corner : {std::size_t{0}, std::size_t{319}, last - 319, last}) {
        EXPECT_TRUE(isBlack(tilted, corner)) << corner;
    }
    EXPECT_EQ(tilted.bytes[(90 * 320 + 160) * 4 + 1], 160);

    // cos 30° + 16/9 · sin 30° ≈ 1.76: a zoom of 2 covers the whole frame.
    const VideoFrame zoomed = render(
        BuildEditTransform(picture(320, 180), options({{"rotationDegrees", 30}, {"zoom", 2}}), false), grey,
        picture(320, 180));
    for (std::size_t pixel = 0; pixel <= last; ++pixel) {
        ASSERT_FALSE(isBlack(zoomed, pixel)) << pixel;
    }
}

// Each pass calls the row hook once per row, so the calls count the passes.
TEST(FrameRenderer, DetailPassRunsOnlyWhenADetailOptionIsSet)
{
    const std::pair<EditOptions, int> cases[] = {
        {options({{"noiseReduction", -0.5}, {"exposure", 0.2}}), 1},
        {options({{"vignette", -1}, {"sharpness", 0}, {"exposure", 0.2}}), 1},
        {options({{"noiseReduction", 0.5}}), 2},
        {options({{"sharpness", -0.1}}), 2},
        {options({{"vignette", 0.01}}), 2},
    };
    for (const auto& [o, passes] : cases) {
        SCOPED_TRACE(o.values.begin()->first);
        std::atomic<int> rows{0};
        FrameRenderer renderer(FrameRenderer::Settings{.threads = 2, .rowHook = [&rows](std::uint32_t) { ++rows; }});
        const EditTransform t = BuildEditTransform(picture(64, 48), o, false);
        VideoFrame output;
        ASSERT_TRUE(renderer.RenderFrame(t, noiseFrame(64, 48, 2), picture(64, 48), output, kNotCancelled));
        EXPECT_EQ(rows.load(), passes * 48);
    }
}

struct CancelCase {
    unsigned threads;
    int cancelAtCall; // counted over both passes' rows
};

TEST(FrameRenderer, CancelStopsEveryThreadWithinOneRow)
{
    const VideoFrame decoded = noiseFrame(400, 300, 5);
    const EditTransform t = BuildEditTransform(picture(400, 300), fullEdit(), false);
    ASSERT_EQ(t.height, 270u);
    const CancelCase cases[] = {{1, 100}, {2, 100}, {8, 100}, {8, 0}, {4, 270 + 50}, {8, 270 + 200}};
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, cancel at call " << c.cancelAtCall);
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        int calls = 0;
        int callsAfterCancel = -1;
        FrameRenderer renderer(FrameRenderer::Settings{.threads = c.threads, .rowHook = [&](std::uint32_t) {
                                                           std::lock_guard lock(mutex);
                                                           if (callsAfterCancel >= 0) {
                                                               ++callsAfterCancel;
                                                           } else if (calls == c.cancelAtCall) {
                                                               cancelled = true;
                                                               callsAfterCancel = 0;
                                                           }
                                                           ++calls;
                                                       }});
        ASSERT_EQ(renderer.threadCount(), c.threads);
        VideoFrame output;
        EXPECT_FALSE(renderer.RenderFrame(t, decoded, picture(400, 300), output, cancelled));
        EXPECT_GE(callsAfterCancel, 0);
        EXPECT_LE(callsAfterCancel, static_cast<int>(c.threads) - 1);
        EXPECT_EQ(output.width, t.width);
    }
}

TEST(FrameRenderer, ASetFlagStopsBeforeTheFirstRow)
{
    std::atomic<bool> cancelled{true};
    int rows = 0;
    FrameRenderer renderer(FrameRenderer::Settings{.threads = 1, .rowHook = [&rows](std::uint32_t) { ++rows; }});
    VideoFrame output;
    const VideoFrame decoded = noiseFrame(64, 36, 1);
    EXPECT_FALSE(renderer.RenderFrame(BuildEditTransform(picture(64, 36), {}, false), decoded, picture(64, 36), output,
                                      cancelled));
    EXPECT_FALSE(renderer.RenderFrame(BuildEditTransform(picture(64, 36), fullEdit(), false), decoded,
                                      picture(64, 36), output, cancelled));
    EXPECT_EQ(rows, 0);
}

TEST(FrameRenderer, ReusesItsOutputBufferAcrossFrames)
{
    FrameRenderer renderer(FrameRenderer::Settings{.threads = 2});
    const VideoFrame decoded = noiseFrame(640, 360, 4);
    VideoFrame output;
    ASSERT_TRUE(renderer.RenderFrame(BuildEditTransform(picture(640, 360), fullEdit(), false), decoded,
                                     picture(640, 360), output, kNotCancelled));
    const std::uint8_t* buffer = output.bytes.data();
    const EditTransform thumbnail = BuildEditTransform(picture(640, 360), {}, true);
    ASSERT_TRUE(renderer.RenderFrame(thumbnail, decoded, picture(640, 360), output, kNotCancelled));
    EXPECT_EQ(output.bytes.size(), std::size_t{240} * 136 * 4);
    EXPECT_EQ(output.bytes.data(), buffer);
}

TEST(SampleBilinear, InterpolatesInsideAndIsBlackOutside)
{
    const VideoFrame frame = noiseFrame(7, 5, 9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> points[] = {
        {0, 0},     {-0.5, -0.5}, {-0.5000001, 0}, {0, -0.5000001}, {6.5, 4.5}, {6.5000001, 1}, {1, 4.5000001},
        {1.25, 2.75}, {5.9, 0.1},  {6, 4},         {3.5, 3.5},      {-0.3, 4.2}, {nan, 1},      {1, nan},
        {inf, 1},   {-inf, 1},    {1e300, -1e300},
    };
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const std::array<double, 3> expected = std::isnan(x) || std::isnan(y)
            ? std::array<double, 3>{0, 0, 0}
            : test::plainSampleBilinear(frame, x, y);
        EXPECT_EQ(SampleBilinear(frame, x, y), expected);
    }
    VideoFrame ramp = test::uniformFrame(2, 1, 0, 0, 0);
    ramp.bytes[4] = 100;
    EXPECT_EQ(SampleBilinear(ramp, 0.25, 0)[0], 25);
    EXPECT_EQ(SampleBilinear(ramp, 1.4, 0.3)[0], 100);
    EXPECT_EQ(SampleBilinear(ramp, 1.6, 0)[0], 0);
    EXPECT_EQ(SampleBilinear(VideoFrame{}, 0, 0), (std::array<double, 3>{0, 0, 0}));
}

} // namespace
} // namespace vesk::video_editor
