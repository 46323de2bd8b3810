#include "desktop/video_editor/edit_transform.h"

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/video_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::video_editor {
namespace {

double clamped(const EditOptions& options, const char* key, double fallback, double low, double high)
{
    return std::clamp(options.number(key, fallback), low, high);
}

// 2 × round(size ÷ 2), at least 2. The comparison comes before the cast, so
// no value can overflow it.
std::uint32_t evenSize(double size)
{
    const double even = 2.0 * std::round(size / 2.0);
    if (!(even > 2.0)) {
        return 2;
    }
    return static_cast<std::uint32_t>(std::min(even, 65536.0));
}

// The quarter turns of the base frame are odd. Huge values are whole, so
// their parity is taken on the double: a cast of 1e300 to an integer would
// be undefined.
bool oddQuarterTurns(const EditOptions& options)
{
    const std::optional<double> turns = options.find("rotationQuarterTurns");
    const double quarterTurns
        = std::round(turns ? *turns : std::round(options.number("rotationDegrees", 0.0) / 90.0));
    return std::fmod(quarterTurns, 2.0) != 0.0;
}

double outputScale(const EditTransform& t, const EditOptions& options, bool thumbnailMode)
{
    const double longSide = std::max(t.cropWidth, t.cropHeight);
    const double shortSide = std::min(t.cropWidth, t.cropHeight);
    if (thumbnailMode) {
        return std::min(240.0 / longSide, 1.0);
    }
    const std::optional<int> profile = chatVideoProfile(options);
    if (profile == 1) {
        return std::min({1280.0 / longSide, 1.0, 720.0 / shortSide});
    }
    if (profile == 2) {
        return std::min({1920.0 / longSide, 1.0, 1080.0 / shortSide});
    }
    return std::min(1920.0 / longSide, 1.0);
}

void placePicture(EditTransform& t, const EditOptions& options)
{
    const double zoom = clamped(options, "zoom", 1.0, 1.0, 8.0);
    const double fx = options.flipX ? -zoom : zoom;
    const double fy = options.flipY ? -zoom : zoom;
    const double hx = 0.18 * clamped(options, "perspectiveX", 0.0, -1.0, 1.0);
    const double hy = 0.18 * clamped(options, "perspectiveY", 0.0, -1.0, 1.0);
    const double theta = std::remainder(options.number("rotationDegrees", 0.0), 360.0) * std::numbers::pi / 180.0;
    const double c = std::cos(theta);
    const double n = std::sin(theta);
    // Rotation × shear × scale, from source display offset to base-frame offset.
    const double m00 = (c - n * hy) * fx;
    const double m01 = (c * hx - n) * fy;
    const double m10 = (n + c * hy) * fx;
    const double m11 = (n * hx + c) * fy;
    // |d| ≥ (1 − 0.18²) · 1 · 1 under the clamps, so the inverse is finite.
    const double d = m00 * m11 - m01 * m10;
    t.inverse = {m11 / d, -m10 / d, -m01 / d, m00 / d};
    t.centerX = (0.3 * clamped(options, "offsetX", 0.0, -1.0, 1.0) + 0.5) * t.baseWidth;
    t.centerY = (0.3 * clamped(options, "offsetY", 0.0, -1.0, 1.0) + 0.5) * t.baseHeight;
}

void foldColour(EditTransform& t, const EditOptions& options)
{
    const auto option = [&options](const char* key) { return clamped(options, key, 0.0, -1.0, 1.0); };
    const double gain = std::exp2(1.4 * option("exposure"));
    const double black = std::max(option("blackPoint"), 0.0);
    const double brilliance = option("brilliance");
    const double contrast = 1.0 + 0.75 * option("contrast") + 0.22 * option("definition") + 0.28 * black;
    const double saturation
        = std::max(0.0, (option("saturation") + 1.0) + 0.62 * option("vibrance") + 0.16 * brilliance);
    const double offset = (1.0 - contrast) * 128.0 + 48.0 * option("brightness") + 18.0 * brilliance
        + 18.0 * option("shadows") + 10.0 * option("highlights") - 16.0 * black;
    const double warmth = 0.16 * option("warmth");
    const double tint = 0.12 * option("tint");
    const std::array<double, 3> channelGain{1.0 - warmth + 0.35 * tint, 1.0 - tint, 1.0 + warmth + 0.35 * tint};
    // Rec. 709 luma weights of blue, green, red.
    const std::array<double, 3> luma{0.0722, 0.7152, 0.2126};
    for (int row = 0; row < 3; ++row) {
        for (int input = 0; input < 3; ++input) {
            double weight = (1.0 - saturation) * luma[input];
            if (input == row) {
                weight = weight + saturation;
            }
            t.colour[row * 4 + input] = weight * gain * contrast * channelGain[row];
        }
        t.colour[row * 4 + 3] = offset;
    }
}

} // namespace

EditTransform BuildEditTransform(const VideoPicture& picture, const EditOptions& options, bool thumbnailMode)
{
    EditTransform t;
    t.displayWidth = static_cast<double>(picture.width) * picture.pixel_aspect_numerator
        / picture.pixel_aspect_denominator;
    t.displayHeight = picture.height;
    if (picture.rotation == 90 || picture.rotation == 270) {
        std::swap(t.displayWidth, t.displayHeight);
    }

    const double aspect = options.videoNote
        ? 1.0
        : clamped(options, "aspectRatio", t.displayWidth / t.displayHeight, 0.1, 10.0);
    const bool odd = oddQuarterTurns(options);
    const double e = odd ? t.displayHeight : t.displayWidth;
    const double f = odd ? t.displayWidth : t.displayHeight;
    t.baseWidth = std::min(f * aspect, e);
    t.baseHeight = std::min(e / aspect, f);

    const double left = clamped(options, "cropLeft", 0.0, 0.0, 0.99);
    const double top = clamped(options, "cropTop", 0.0, 0.0, 0.99);
    const double right = clamped(options, "cropRight", 1.0, left + 0.01, 1.0);
    const double bottom = clamped(options, "cropBottom", 1.0, top + 0.01, 1.0);
    t.cropX = t.baseWidth * left;
    t.cropY = t.baseHeight * top;
    t.cropWidth = (right - left) * t.baseWidth;
    t.cropHeight = (bottom - top) * t.baseHeight;

    const double scale = outputScale(t, options, thumbnailMode);
    t.width = evenSize(scale * t.cropWidth);
    t.height = evenSize(scale * t.cropHeight);
    if (options.videoNote && !thumbnailMode) {
        t.width = 360;
        t.height = 360;
    }

    placePicture(t, options);
    foldColour(t, options);
    t.noiseReduction = std::max(clamped(options, "noiseReduction", 0.0, -1.0, 1.0), 0.0);
    t.sharpness = 1.6 * clamped(options, "sharpness", 0.0, -1.0, 1.0);
    t.vignette = std::max(clamped(options, "vignette", 0.0, -1.0, 1.0), 0.0);
    return t;
}

} // namespace vesk::video_editor
