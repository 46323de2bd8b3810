#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/frame_renderer.h"
#include "desktop/video_editor/video_frame.h"
#include "tests/desktop/video_editor/render_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vesk::video_editor {
namespace {

using test::options;
using test::picture;

void expectSameTransform(const EditTransform& a, const EditTransform& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.displayWidth, b.displayWidth);
    EXPECT_EQ(a.displayHeight, b.displayHeight);
    EXPECT_EQ(a.baseWidth, b.baseWidth);
    EXPECT_EQ(a.baseHeight, b.baseHeight);
    EXPECT_EQ(a.cropX, b.cropX);
    EXPECT_EQ(a.cropY, b.cropY);
    EXPECT_EQ(a.cropWidth, b.cropWidth);
    EXPECT_EQ(a.cropHeight, b.cropHeight);
    EXPECT_EQ(a.inverse, b.inverse);
    EXPECT_EQ(a.centerX, b.centerX);
    EXPECT_EQ(a.centerY, b.centerY);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.noiseReduction, b.noiseReduction);
    EXPECT_EQ(a.sharpness, b.sharpness);
    EXPECT_EQ(a.vignette, b.vignette);
}

TEST(EditTransform, NoOptionsOnSquarePixelsIsTheIdentity)
{
    const EditTransform t = BuildEditTransform(picture(1920, 1080), {}, false);
    EXPECT_EQ(t.width, 1920u);
    EXPECT_EQ(t.height, 1080u);
    EXPECT_EQ(t.baseWidth, 1920);
    EXPECT_EQ(t.baseHeight, 1080);
    EXPECT_EQ(t.cropX, 0);
    EXPECT_EQ(t.cropWidth, 1920);
    EXPECT_EQ(t.centerX, 960);
    EXPECT_EQ(t.centerY, 540);
    EXPECT_EQ(t.inverse, (std::array<double, 4>{1, 0, 0, 1}));
    EXPECT_EQ(t.colour, (std::array<double, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(t.noiseReduction, 0);
    EXPECT_EQ(t.sharpness, 0);
    EXPECT_EQ(t.vignette, 0);
}

struct SizeCase {
    const char* name;
    VideoPicture source;
    EditOptions options;
    bool thumbnail;
    std::uint32_t width;
    std::uint32_t height;
};

EditOptions note(EditOptions o)
{
    o.videoNote = true;
    return o;
}

TEST(EditTransform, OutputSizes)
{
    const SizeCase cases[] = {
        {"4K halves to 1080p", picture(3840, 2160), {}, false, 1920, 1080},
        {"chat profile 1", picture(3840, 2160), options({{"chatVideoProfile", 1}}), false, 1280, 720},
        {"chat profile 2", picture(3840, 2160), options({{"chatVideoProfile", 2}}), false, 1920, 1080},
        {"profile 1.9 counts as 1", picture(3840, 2160), options({{"chatVideoProfile", 1.9}}), false, 1280, 720},
        {"profile 1 on portrait", picture(1080, 1920), options({{"chatVideoProfile", 1}}), false, 720, 1280},
        {"profile 1 keeps small videos", picture(640, 360), options({{"chatVideoProfile", 1}}), false, 640, 360},
        {"thumbnail: 135 rounds to the even 136", picture(3840, 2160), {}, true, 240, 136},
        {"thumbnail of a portrait", picture(1080, 1920), {}, true, 136, 240},
        {"container rotation 90 swaps the sides", picture(1920, 1080, 90), {}, false, 1080, 1920},
        {"wide pixels widen the display", picture(960, 1080, 0, 2, 1), {}, false, 1920, 1080},
        {"2 × 2 stays 2 × 2", picture(2, 2), {}, false, 2, 2},
        {"a crop below 2 pixels is raised to 2", picture(100, 100), options({{"cropLeft", 0.99}}), false, 2, 100},
        {"video note", picture(1920, 1080), note({}), false, 360, 360},
        {"video note whatever the crop", picture(1920, 1080),
         note(options({{"cropLeft", 0.3}, {"cropRight", 0.5}, {"cropBottom", 0.2}})), false, 360, 360},
        {"video note ignores the aspect ratio", picture(3840, 2160), note(options({{"aspectRatio", 3}})), false,
         360, 360},
        {"video note thumbnails are square", picture(1920, 1080), note({}), true, 240, 240},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditTransform t = BuildEditTransform(c.source, c.options, c.thumbnail);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
    }
}

TEST(EditTransform, VideoNoteForcesASquareBaseFrame)
{
    const EditTransform t = BuildEditTransform(picture(1920, 1080), note(options({{"aspectRatio", 2}})), false);
    EXPECT_EQ(t.baseWidth, 1080);
    EXPECT_EQ(t.baseHeight, 1080);
    EXPECT_EQ(t.centerX, 540);
}

TEST(EditTransform, RotationDegreesTurnsTheBaseFrameOnlyAtOddQuarterTurns)
{
    // 90° rounds to one quarter turn: the base frame is laid in the turned
    // display (1080 wide), at the default aspect of the unturned one.
    const EditTransform turned = BuildEditTransform(picture(1920, 1080), options({{"rotationDegrees", 90}}), false);
    EXPECT_EQ(turned.baseWidth, 1080);
    EXPECT_EQ(turned.baseHeight, 1080 / (1920.0 / 1080));
    EXPECT_NEAR(turned.inverse[0], 0, 1e-15);
    EXPECT_DOUBLE_EQ(turned.inverse[1], -1);
    EXPECT_DOUBLE_EQ(turned.inverse[2], 1);
    const EditTransform portrait = BuildEditTransform(
        picture(1920, 1080), options({{"rotationDegrees", 90}, {"aspectRatio", 1080.0 / 1920}}), false);
    EXPECT_EQ(portrait.width, 1080u);
    EXPECT_EQ(portrait.height, 1920u);

    const EditTransform tilted = BuildEditTransform(picture(1920, 1080), options({{"rotationDegrees", 30}}), false);
    EXPECT_EQ(tilted.baseWidth, 1920);
    EXPECT_EQ(tilted.baseHeight, 1080);
    EXPECT_DOUBLE_EQ(tilted.inverse[0], std::cos(std::numbers::pi / 6));

    // Explicit quarter turns win over the degrees.
    const EditTransform kept = BuildEditTransform(
        picture(1920, 1080), options({{"rotationDegrees", 90}, {"rotationQuarterTurns", 0}}), false);
    EXPECT_EQ(kept.baseWidth, 1920);
}

TEST(EditTransform, OptionsOutsideTheirRangeActAsTheBound)
{
    const VideoPicture p = picture(1920, 1080);
    const std::pair<EditOptions, EditOptions> same[] = {
        {options({{"zoom", 0.5}}), options({})},
        {options({{"zoom", 20}}), options({{"zoom", 8}})},
        {options({{"perspectiveX", 5}}), options({{"perspectiveX", 1}})},
        {options({{"perspectiveY", -7}}), options({{"perspectiveY", -1}})},
        {options({{"noiseReduction", -0.5}}), options({})},
        {options({{"vignette", -1}}), options({})},
        {options({{"blackPoint", -0.5}}), options({})},
        {options({{"sharpness", 3}}), options({{"sharpness", 1}})},
        {options({{"exposure", 9}, {"warmth", -9}}), options({{"exposure", 1}, {"warmth", -1}})},
        {options({{"offsetX", 4}}), options({{"offsetX", 1}})},
        {options({{"cropLeft", -1}, {"cropBottom", 2}}), options({})},
        {options({{"aspectRatio", 100}}), options({{"aspectRatio", 10}})},
        {options({{"zoom", std::numeric_limits<double>::quiet_NaN()}}), options({})},
        {options({{"exposure", std::numeric_limits<double>::infinity()}}), options({})},
        {options({{"someOtherKey", 5}}), options({})},
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(a.values.begin()->first);
        expectSameTransform(BuildEditTransform(p, a, false), BuildEditTransform(p, b, false));
    }
    EXPECT_EQ(BuildEditTransform(p, options({{"zoom", 20}}), false).inverse[0], 1.0 / 8);
    EXPECT_EQ(BuildEditTransform(p, options({{"sharpness", 0.5}}), false).sharpness, 0.8);
}

TEST(EditTransform, CropRightIsRaisedToLeftPlusOneHundredth)
{
    const EditTransform t = BuildEditTransform(picture(1920, 1080), options({{"cropRight", 0.1}, {"cropLeft", 0.5}}),
                                               false);
    EXPECT_EQ(t.cropX, 960);
    EXPECT_NEAR(t.cropWidth, 0.01 * 1920, 1e-9);
    EXPECT_EQ(t.cropHeight, 1080);
    EXPECT_EQ(t.width, 20u); // 2 × round(19.2 ÷ 2)
}

TEST(EditTransform, PerspectiveShearsWithTheDeterminantOfTheFormula)
{
    const EditTransform t = BuildEditTransform(
        picture(1920, 1080), options({{"perspectiveX", 1}, {"perspectiveY", -1}}), false);
    const double d = 1.0324;
    EXPECT_DOUBLE_EQ(t.inverse[0], 1 / d);
    EXPECT_DOUBLE_EQ(t.inverse[1], 0.18 / d);
    EXPECT_DOUBLE_EQ(t.inverse[2], -0.18 / d);
    EXPECT_DOUBLE_EQ(t.inverse[3], 1 / d);
    EXPECT_DOUBLE_EQ(1 / (t.inverse[0] * t.inverse[3] - t.inverse[2] * t.inverse[1]), d);

    EditOptions flipped = options({{"zoom", 2}});
    flipped.flipX = true;
    const EditTransform mirror = BuildEditTransform(picture(1920, 1080), flipped, false);
    EXPECT_EQ(mirror.inverse, (std::array<double, 4>{-0.5, 0, 0, 0.5}));
}

TEST(EditTransform, OffsetMovesTheCentre)
{
    const EditTransform t
        = BuildEditTransform(picture(1920, 1080), options({{"offsetX", 1}, {"offsetY", -0.5}}), false);
    EXPECT_DOUBLE_EQ(t.centerX, 0.8 * 1920);
    EXPECT_DOUBLE_EQ(t.centerY, 0.35 * 1080);
}

struct ColourCase {
    EditOptions options;
    std::array<std::uint8_t, 3> in;  // blue, green, red
    std::array<std::uint8_t, 3> out; // worked out by hand from the formulas
};

TEST(EditTransform, ColourMatrixGivesTheHandComputedPixel)
{
    const ColourCase cases[] = {
        {options({{"exposure", 0.5}}), {100, 50, 200}, {162, 81, 255}},
        {options({{"exposure", -1}}), {100, 50, 200}, {38, 19, 76}},
        {options({{"contrast", 0.5}}), {100, 50, 200}, {90, 21, 227}}, // blue is exactly 89.5
        {options({{"contrast", -1}}), {10, 20, 250}, {99, 101, 159}},  // 98.5 and 158.5
        {options({{"saturation", -1}}), {10, 20, 30}, {21, 21, 21}},
        {options({{"saturation", 0.5}}), {100, 50, 200}, {107, 32, 255}},
        {options({{"warmth", 1}}), {100, 50, 200}, {84, 50, 232}},
        {options({{"warmth", -0.5}}), {100, 50, 200}, {108, 50, 184}},
        {options({{"tint", 1}}), {100, 50, 200}, {104, 44, 208}},
        {options({{"brightness", 0.5}}), {100, 50, 200}, {124, 74, 224}},
        {options({{"blackPoint", 0.5}}), {100, 50, 200}, {88, 31, 202}},
        {options({{"blackPoint", -0.5}}), {100, 50, 200}, {100, 50, 200}},
        {options({{"exposure", 0.3}, {"contrast", 0.4}, {"saturation", 0.5}, {"warmth", 0.6}}), {90, 140, 60},
         {80, 223, 19}},
        {options({{"vibrance", 1}, {"brilliance", 1}, {"shadows", 0.5}, {"highlights", -0.5}, {"definition", 0.5}}),
         {90, 140, 60},
         {82, 181, 23}},
    };
    FrameRenderer renderer(FrameRenderer::Settings{.threads = 1});
    const std::atomic<bool> cancelled{false};
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.options.values.begin()->first);
        const EditTransform t = BuildEditTransform(picture(4, 2), c.options, false);
        VideoFrame output;
        ASSERT_TRUE(renderer.RenderFrame(t, test::uniformFrame(4, 2, c.in[0], c.in[1], c.in[2]), picture(4, 2),
                                         output, cancelled));
        EXPECT_EQ(output.bytes[0], c.out[0]);
        EXPECT_EQ(output.bytes[1], c.out[1]);
        EXPECT_EQ(output.bytes[2], c.out[2]);
        EXPECT_EQ(output.bytes[3], 255);
    }

    // Saturation 1.5: σ on the diagonal over (1 − σ) × the Rec. 709 weights.
    const EditTransform t = BuildEditTransform(picture(4, 2), options({{"saturation", 0.5}}), false);
    const double expected[12] = {1.4639, -0.3576, -0.1063, 0, -0.0361, 1.1424, -0.1063, 0,
                                 -0.0361, -0.3576, 1.3937, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(t.colour[i], expected[i], 1e-12) << i;
    }
}

struct HugeCase {
    const char* key;
    double value;
    bool baseTurned;
};

// The channel only requires finite options, so values like 1e300 reach the
// rounding of the quarter turns and the profile's integer part.
TEST(EditTransform, HugeAndSignedZeroRotationsAndProfilesHaveDefinedResults)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const HugeCase cases[] = {
        {"rotationQuarterTurns", 1e300, false},  {"rotationQuarterTurns", -1e300, false},
        {"rotationQuarterTurns", 1e308, false},  {"rotationQuarterTurns", -0.0, false},
        {"rotationQuarterTurns", tiny, false},   {"rotationQuarterTurns", 0.5, true},
        {"rotationQuarterTurns", -0.5, true},    {"rotationQuarterTurns", 1.49, true},
        {"rotationQuarterTurns", 1.5, false},    {"rotationQuarterTurns", -3, true},
        {"rotationQuarterTurns", 9007199254740993.0, false},
        {"rotationDegrees", 1e300, false},       {"rotationDegrees", -1e300, false},
        {"rotationDegrees", -0.0, false},        {"rotationDegrees", 45, true},
        {"rotationDegrees", -44.9, false},       {"rotationDegrees", 270, true},
        {"chatVideoProfile", 1e300, false},      {"chatVideoProfile", -1e300, false},
        {"chatVideoProfile", -0.0, false},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        const EditTransform t = BuildEditTransform(picture(3840, 2160), options({{c.key, c.value}}), false);
        EXPECT_EQ(t.baseWidth, c.baseTurned ? 2160 : 3840);
        for (double v : t.inverse) {
            EXPECT_TRUE(std::isfinite(v));
        }
        EXPECT_NEAR(t.inverse[0] * t.inverse[3] - t.inverse[2] * t.inverse[1], 1, 1e-12);
        if (std::string(c.key) == "chatVideoProfile") {
            EXPECT_EQ(t.width, 1920u); // anything outside 0–2 gets the plain size limit
        }
    }
    EXPECT_EQ(BuildEditTransform(picture(3840, 2160), options({{"rotationDegrees", -0.0}}), false).inverse,
              (std::array<double, 4>{1, 0, 0, 1}));
    // remainder(1e300, 360) is exact: the picture turns by that angle.
    const double theta = std::remainder(1e300, 360.0) * std::numbers::pi / 180;
    EXPECT_DOUBLE_EQ(BuildEditTransform(picture(3840, 2160), options({{"rotationDegrees", 1e300}}), false).inverse[0],
                     std::cos(theta));
}

TEST(EditTransform, ChatProfileIsTheIntegerPartWhenItIsZeroToTwo)
{
    const std::pair<double, std::optional<int>> cases[] = {
        {0, 0},  {-0.0, 0},        {-0.5, 0},         {0.99, 0},       {1, 1},         {1.9, 1},
        {2, 2},  {2.999, 2},       {3, std::nullopt}, {-1, std::nullopt}, {1e300, std::nullopt},
        {-1e300, std::nullopt},    {std::numeric_limits<double>::max(), std::nullopt},
    };
    for (const auto& [value, profile] : cases) {
        EXPECT_EQ(chatVideoProfile(options({{"chatVideoProfile", value}})), profile) << value;
    }
    EXPECT_EQ(chatVideoProfile({}), 0);
    EXPECT_EQ(chatVideoProfile(options({{"chatVideoProfile", std::numeric_limits<double>::quiet_NaN()}})), 0);
}

} // namespace
} // namespace vesk::video_editor
