#include "tests/desktop/video_editor/plain_render.h"

#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/video_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesk::test {

using video_editor::EditTransform;
using video_editor::VideoFrame;
using video_editor::VideoPicture;

namespace {

std::uint8_t channelByte(double v)
{
    return static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0, 255.0)));
}

} // namespace

std::array<double, 3> plainSampleBilinear(const VideoFrame& frame, double x, double y)
{
    const double w = frame.width;
    const double h = frame.height;
    if (x < -0.5 || y < -0.5 || x > w - 0.5 || y > h - 0.5) {
        return {0, 0, 0};
    }
    x = std::clamp(x, 0.0, w - 1);
    y = std::clamp(y, 0.0, h - 1);
    const auto x0 = static_cast<std::uint32_t>(std::floor(x));
    const auto y0 = static_cast<std::uint32_t>(std::floor(y));
    const std::uint32_t x1 = std::min(x0 + 1, frame.width - 1);
    const std::uint32_t y1 = std::min(y0 + 1, frame.height - 1);
    const auto at = [&frame](std::uint32_t row, std::uint32_t column, int c) {
        return static_cast<double>(frame.bytes[(std::size_t{row} * frame.width + column) * 4 + c]);
    };
    std::array<double, 3> result{};
    for (int c = 0; c < 3; ++c) {
        const double top = at(y0, x0, c) + (at(y0, x1, c) - at(y0, x0, c)) * (x - x0);
        const double bottom = at(y1, x0, c) + (at(y1, x1, c) - at(y1, x0, c)) * (x - x0);
        result[c] = top + (bottom - top) * (y - y0);
    }
    return result;
}

void plainRenderFrame(const EditTransform& t, const VideoFrame& decoded, const VideoPicture& picture,
                      VideoFrame& output)
{
    output.width = t.width;
    output.height = t.height;
    output.bytes.assign(std::size_t{t.width} * t.height * 4, 0);
    const double num = picture.pixel_aspect_numerator;
    const double den = picture.pixel_aspect_denominator;
    const double m = picture.width * num / den;
    const double bigH = picture.height;
    for (std::uint32_t i = 0; i < t.height; ++i) {
        for (std::uint32_t j = 0; j < t.width; ++j) {
            const double gx = (j + 0.5) * t.cropWidth / t.width + t.cropX - t.centerX;
            const double gy = (i + 0.5) * t.cropHeight / t.height + t.cropY - t.centerY;
            const double x = t.inverse[0] * gx + t.inverse[2] * gy + t.displayWidth / 2;
            const double y = t.inverse[1] * gx + t.inverse[3] * gy + t.displayHeight / 2;
            double u = x;
            double v = y;
            if (picture.rotation == 90) {
                u = y;
                v = bigH - x;
            } else if (picture.rotation == 180) {
                u = m - x;
                v = bigH - y;
            } else if (picture.rotation == 270) {
                u = m - y;
                v = x;
            }
            const std::array<double, 3> s = plainSampleBilinear(decoded, u * den / num - 0.5, v - 0.5);
            std::uint8_t* out = &output.bytes[(std::size_t{i} * t.width + j) * 4];
            for (int c = 0; c < 3; ++c) {
                const double* w = &t.colour[c * 4];
                out[c] = channelByte(w[0] * s[0] + w[1] * s[1] + w[2] * s[2] + w[3]);
            }
            out[3] = 255;
        }
    }
    if (t.noiseReduction == 0 && t.sharpness == 0 && t.vignette == 0) {
        return;
    }
    const VideoFrame first = output;
    const auto at = [&first](std::uint32_t row, std::uint32_t column, int c) {
        return static_cast<double>(first.bytes[(std::size_t{row} * first.width + column) * 4 + c]);
    };
    for (std::uint32_t i = 0; i < t.height; ++i) {
        for (std::uint32_t j = 0; j < t.width; ++j) {
            const std::uint32_t left = j > 0 ? j - 1 : j;
            const std::uint32_t right = j + 1 < t.width ? j + 1 : j;
            const std::uint32_t below = i + 1 < t.height ? i + 1 : i;
            const std::uint32_t above = i > 0 ? i - 1 : i;
            double a[3];
            double sum = 0;
            for (int c = 0; c < 3; ++c) {
                a[c] = (at(i, left, c) + at(i, right, c) + at(below, j, c) + at(above, j, c)) / 4;
                const double d = (at(i, j, c) - a[c]) / 255;
                sum = c == 0 ? d * d : sum + d * d;
            }
            const double e = std::sqrt(sum);
            const double f = std::clamp((e - 0.02) / 0.16, 0.0, 1.0);
            const double r = (1 - (3 - 2 * f) * (f * f)) * t.noiseReduction * 0.65;
            const double rowPart = (i + 0.5) / t.height - 0.5;
            const double columnPart = (j + 0.5) / t.width - 0.5;
            const double rho = std::sqrt(rowPart * rowPart + columnPart * columnPart);
            const double g = std::clamp((rho - 0.36) / 0.42, 0.0, 1.0);
            const double k = 1 - (3 - 2 * g) * (g * g) * t.vignette * 0.78;
            std::uint8_t* out = &output.bytes[(std::size_t{i} * t.width + j) * 4];
            for (int c = 0; c < 3; ++c) {
                const double value = at(i, j, c);
                out[c] = channelByte(((1 - r) * value + r * a[c] + (value - a[c]) * t.sharpness) * k);
            }
        }
    }
}

} // namespace vesk::test
