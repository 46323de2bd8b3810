// Options come from the application and are only known to be finite:
// every such value, on the smallest and the largest frames the reader
// lets through, must give a frame of the built size without reading
// outside the decoded picture (run under AddressSanitizer and
// UndefinedBehaviorSanitizer with -DVESK_SANITIZE=ON).
#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/frame_renderer.h"
#include "desktop/video_editor/video_frame.h"
#include "tests/desktop/video_editor/render_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::video_editor {
namespace {

const char* const kNumericKeys[] = {
    "startMs",    "endMs",       "volume",       "speed",        "aspectRatio",    "zoom",
    "offsetX",    "offsetY",     "cropLeft",     "cropTop",      "cropRight",      "cropBottom",
    "rotationDegrees", "rotationQuarterTurns", "perspectiveX", "perspectiveY", "exposure", "brilliance",
    "highlights", "shadows",     "brightness",   "blackPoint",   "contrast",       "saturation",
    "vibrance",   "warmth",      "tint",         "sharpness",    "definition",     "noiseReduction",
    "vignette",   "chatVideoProfile",
};

const double kValues[] = {
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1e308,
    -1e308,
    1e300,
    -1e300,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    0.0,
    -0.0,
    0.5,
    -0.5,
    1,
    2.5,
    -7,
};

void expectUsable(const EditTransform& t)
{
    EXPECT_GE(t.width, 2u);
    EXPECT_GE(t.height, 2u);
    EXPECT_LE(t.width, 1920u);
    EXPECT_LE(t.height, 1920u);
    EXPECT_EQ(t.width % 2, 0u);
    EXPECT_EQ(t.height % 2, 0u);
    for (double v : t.inverse) {
        EXPECT_TRUE(std::isfinite(v));
    }
    for (double v : t.colour) {
        EXPECT_TRUE(std::isfinite(v));
    }
    for (double v : {t.displayWidth, t.baseWidth, t.baseHeight, t.cropX, t.cropY, t.cropWidth, t.cropHeight,
                     t.centerX, t.centerY, t.noiseReduction, t.sharpness, t.vignette}) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

struct Source {
    VideoPicture picture;
    const VideoFrame& frame;
};

// The smallest and the largest decoded frames, each as a plain and as a
// turned picture with odd pixels; made once, as filling 128 MiB is slow.
const std::vector<Source>& sources()
{
    static const VideoFrame smallest = test::noiseFrame(2, 2, 1);
    static const VideoFrame largest = test::noiseFrame(8192, 4096, 3);
    static const std::vector<Source> list{
        {test::picture(2, 2), smallest},
        {test::picture(2, 2, 90, 7, 3), smallest},
        {test::picture(8192, 4096), largest},
        {test::picture(8192, 4096, 270, 1, 9), largest},
    };
    return list;
}

void renderAndCheck(FrameRenderer& renderer, const Source& s, const EditOptions& o, bool thumbnail,
                    VideoFrame& output)
{
    const EditTransform t = BuildEditTransform(s.picture, o, thumbnail);
    expectUsable(t);
    const std::atomic<bool> cancelled{false};
    ASSERT_TRUE(renderer.RenderFrame(t, s.frame, s.picture, output, cancelled));
    EXPECT_EQ(output.width, t.width);
    EXPECT_EQ(output.height, t.height);
    ASSERT_EQ(output.bytes.size(), std::size_t{t.width} * t.height * 4);
    EXPECT_EQ(output.bytes[3], 255);
}

TEST(BadOptions, EveryFiniteValueOfEveryKeyRendersAFrameOfTheBuiltSize)
{
    const std::vector<Source>& list = sources();
    FrameRenderer renderer(FrameRenderer::Settings{.threads = 2});
    VideoFrame output;
    for (const Source& s : list) {
        const bool large = s.picture.width > 2;
        for (const char* key : kNumericKeys) {
            for (double value : kValues) {
                // The large frames take the two extremes only, to keep the run short.
                if (large && std::abs(value) != std::numeric_limits<double>::max()) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << s.picture.width << "x" << s.picture.height << " " << key << " "
                                                << value);
                renderAndCheck(renderer, s, test::options({{key, value}}), false, output);
            }
        }
    }
}

TEST(BadOptions, AllExtremesAtOnceWithEveryFlag)
{
    const std::vector<Source>& list = sources();
    FrameRenderer renderer(FrameRenderer::Settings{.threads = 2});
    VideoFrame output;
    for (const Source& s : list) {
        const bool large = s.picture.width > 2;
        for (double value : kValues) {
            if (large && std::abs(value) < 1e300) {
                continue;
            }
            for (int flags = 0; flags < 8; ++flags) {
                SCOPED_TRACE(testing::Message() << s.picture.width << "x" << s.picture.height << " all " << value
                                                << " flags " << flags);
                EditOptions o;
                for (const char* key : kNumericKeys) {
                    o.values[key] = value;
                }
                o.flipX = flags & 1;
                o.flipY = flags & 2;
                o.videoNote = flags & 4;
                renderAndCheck(renderer, s, o, false, output);
                renderAndCheck(renderer, s, o, true, output);
            }
        }
    }
}

} // namespace
} // namespace vesk::video_editor
