#include "shared/media_viewer/cover_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesk {

namespace {

// One box pass of radius r along a line of n pixels of four channels each,
// read from in (contiguous) and written to out with outStride bytes apart.
void boxLine(const uint8_t* in, uint8_t* out, int n, int outStride, int r)
{
    const int width = 2 * r + 1;
    std::array<int, 4> sum{};
    auto at = [&](int i) { return in + std::clamp(i, 0, n - 1) * 4; };
    for (int i = -r; i <= r; ++i) {
        const uint8_t* p = at(i);
        for (int c = 0; c < 4; ++c) {
            sum[c] += p[c];
        }
    }
    for (int i = 0; i < n; ++i) {
        uint8_t* o = out + size_t(i) * outStride;
        for (int c = 0; c < 4; ++c) {
            o[c] = uint8_t((sum[c] + width / 2) / width);
        }
        const uint8_t* leaving = at(i - r);
        const uint8_t* entering = at(i + r + 1);
        for (int c = 0; c < 4; ++c) {
            sum[c] += entering[c] - leaving[c];
        }
    }
}

} // namespace

std::array<int, 3> coverBlurBoxWidths(double sigma)
{
    constexpr int n = 3;
    if (!(sigma > 0)) {
        return {1, 1, 1};
    }
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int smaller = std::clamp(int(std::lround(m)), 0, n);
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i) {
        widths[i] = i < smaller ? lower : upper;
    }
    return widths;
}

QImage blurForCover(const QImage& source, double sigma)
{
    if (source.isNull()) {
        return {};
    }
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int rowStride = int(image.bytesPerLine());
    std::vector<uint8_t> line(size_t(std::max(w, h)) * 4);
    for (int width : coverBlurBoxWidths(sigma)) {
        const int r = width / 2;
        if (r == 0) {
            continue;
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* row = image.scanLine(y);
            std::copy(row, row + size_t(w) * 4, line.begin());
            boxLine(line.data(), row, w, 4, r);
        }
        for (int x = 0; x < w; ++x) {
            uint8_t* column = image.bits() + size_t(x) * 4;
            for (int y = 0; y < h; ++y) {
                std::copy(column + size_t(y) * rowStride, column + size_t(y) * rowStride + 4, line.begin() + y * 4);
            }
            boxLine(line.data(), column, h, rowStride, r);
        }
    }
    return image;
}

} // namespace vesk
