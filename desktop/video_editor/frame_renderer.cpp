// Compiled with -O3 -fno-math-errno -fno-trapping-math (never -ffast-math:
// the bytes must come out exactly as the double arithmetic gives them).
// The per-pixel work is split into short loops over a chunk of a row, so
// that the coordinate and shading loops vectorise while the bilinear
// fetches stay scalar. Each operation is the same one, in the same order,
// as for a single pixel, so the split does not change a result. The loops
// are also built for AVX2 and picked at run time: IEEE additions,
// multiplications, divisions and square roots round the same at any vector
// width (FMA is not enabled, so nothing is contracted).
#include "desktop/video_editor/frame_renderer.h"

#include "desktop/video_editor/edit_transform.h"
#include "desktop/video_editor/row_pool.h"
#include "desktop/video_editor/video_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

// ThreadSanitizer's instrumented clone resolvers run before its runtime is
// up and crash at load, so a TSan build keeps the baseline loops only.
#if defined(__SANITIZE_THREAD__)
#define VESK_VECTOR_CLONES
#else
#define VESK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace vesk::video_editor {

namespace {

constexpr std::size_t kChunk = 256;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// A pixel read or written in place in a byte buffer.
using PixelWord __attribute__((__may_alias__)) = std::uint32_t;

// A decoded picture as the sampler reads it.
struct Source {
    const std::uint8_t* bytes = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
};

[[gnu::always_inline]] inline std::uint32_t loadPixel(const std::uint8_t* bytes, std::size_t index)
{
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes + index * 4, 4);
    return pixel;
}

[[gnu::always_inline]] inline double channel(std::uint32_t pixel, int shift)
{
    return static_cast<double>(static_cast<int>((pixel >> shift) & 0xFFu));
}

[[gnu::always_inline]] inline double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// A channel value clamped to 0 – 255 and rounded half away from zero,
// in doubles so that the loops around it vectorise. Adding and taking away
// 2^52 rounds to the nearest integer, ties to even; a tie that went down is
// put up again. Exact for every value (⌊v + 0.5⌋ is not: it rounds
// 0.49999999999999994 up). NaN becomes 0.
[[gnu::always_inline]] inline double roundedChannel(double v)
{
    v = v > 0.0 ? v : 0.0;
    v = v < 255.0 ? v : 255.0;
    constexpr double kShift = 4503599627370496.0; // 2^52
    const double nearest = (v + kShift) - kShift;
    return nearest + (v - nearest == 0.5 ? 1.0 : 0.0);
}

[[gnu::always_inline]] inline std::uint32_t toByte(double v)
{
    return static_cast<std::uint32_t>(static_cast<int>(roundedChannel(v)));
}

Source sourceOf(const VideoFrame& frame)
{
    Source source;
    source.bytes = frame.bytes.data();
    // Only rows the buffer really holds are read; a side beyond 2^31 − 1
    // (which no decoder gives) is left unread, so pixel positions fit an int.
    constexpr std::uint32_t kLargest = 0x7FFFFFFF;
    if (frame.width == 0 || frame.width > kLargest || frame.height > kLargest) {
        return source;
    }
    source.width = frame.width;
    source.height = std::min<std::size_t>(frame.height, frame.bytes.size() / 4 / frame.width);
    if (source.height == 0) {
        source.width = 0;
    }
    return source;
}

// The sampled corners of a chunk, one array per field, so that the
// shading loop reads them in step.
struct ChunkCorners {
    // Where each sample lies: inside the picture or not (black), its
    // clamped top-left pixel, whether the next column and row exist.
    std::int32_t inside[kChunk];
    std::int32_t column[kChunk];
    std::int32_t row[kChunk];
    std::int32_t nextColumn[kChunk];
    std::int32_t nextRow[kChunk];
    std::uint32_t p00[kChunk];
    std::uint32_t p01[kChunk];
    std::uint32_t p10[kChunk];
    std::uint32_t p11[kChunk];
    double fx[kChunk];
    double fy[kChunk];
};

// Placement and colour: everything one output row needs.
struct FirstPass {
    Source source;
    std::array<double, 12> colour{};
    const double* columnX = nullptr; // inverse(0,0) × gx for each column
    const double* columnY = nullptr; // inverse(1,0) × gx for each column
    std::size_t width = 0;
    std::uint32_t rotation = 0;
    // gy = (i + 0.5) × rowScale ÷ height + rowOffset − rowCentre
    double rowScale = 0;
    double rowOffset = 0;
    double rowCentre = 0;
    double height = 0;
    double inverseX = 0; // inverse(0,1)
    double inverseY = 0; // inverse(1,1)
    double halfWidth = 0;
    double halfHeight = 0;
    double rotatedWidth = 0; // m, the decoded width in display units
    double rotatedHeight = 0;
    double aspectNumerator = 1;
    double aspectDenominator = 1;
    std::uint8_t* out = nullptr;
};

template <std::uint32_t Rotation>
[[gnu::always_inline]] inline void positions(const FirstPass& p, std::size_t first, std::size_t count, double rowX,
                                             double rowY, double* __restrict xs, double* __restrict ys)
{
    const double* __restrict columnX = p.columnX + first;
    const double* __restrict columnY = p.columnY + first;
    const double m = p.rotatedWidth;
    const double h = p.rotatedHeight;
    const double num = p.aspectNumerator;
    const double den = p.aspectDenominator;
    const double halfWidth = p.halfWidth;
    const double halfHeight = p.halfHeight;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = columnX[k] + rowX + halfWidth;
        const double y = columnY[k] + rowY + halfHeight;
        double u;
        double v;
        if constexpr (Rotation == 90) {
            u = y;
            v = h - x;
        } else if constexpr (Rotation == 180) {
            u = m - x;
            v = h - y;
        } else if constexpr (Rotation == 270) {
            u = m - y;
            v = x;
        } else {
            u = x;
            v = y;
        }
        xs[k] = u * den / num - 0.5;
        ys[k] = v - 0.5;
    }
}

[[gnu::always_inline]] inline double interpolate(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10,
                                                 std::uint32_t p11, double fx, double fy, int shift)
{
    return lerp(lerp(channel(p00, shift), channel(p01, shift), fx), lerp(channel(p10, shift), channel(p11, shift), fx),
                fy);
}

[[gnu::always_inline]] inline void shade(const std::array<double, 12>& colour, const ChunkCorners& c,
                                         std::size_t count, PixelWord* __restrict pixels)
{
    const double w[12] = {colour[0], colour[1], colour[2], colour[3], colour[4],  colour[5],
                          colour[6], colour[7], colour[8], colour[9], colour[10], colour[11]};
    for (std::size_t k = 0; k < count; ++k) {
        const double b = interpolate(c.p00[k], c.p01[k], c.p10[k], c.p11[k], c.fx[k], c.fy[k], 0);
        const double g = interpolate(c.p00[k], c.p01[k], c.p10[k], c.p11[k], c.fx[k], c.fy[k], 8);
        const double r = interpolate(c.p00[k], c.p01[k], c.p10[k], c.p11[k], c.fx[k], c.fy[k], 16);
        const double ob = w[0] * b + w[1] * g + w[2] * r + w[3];
        const double og = w[4] * b + w[5] * g + w[6] * r + w[7];
        const double orr = w[8] * b + w[9] * g + w[10] * r + w[11];
        pixels[k] = toByte(ob) | toByte(og) << 8 | toByte(orr) << 16 | kOpaque;
    }
}

// SampleBilinear's bounds, clamps and fractions for a chunk, in a loop that
// vectorises. The clamps are written so that NaN lands on 0 (such a sample
// is outside anyway), keeping every conversion to an integer in range.
[[gnu::always_inline]] inline void locate(const Source& source, const double* __restrict xs,
                                          const double* __restrict ys, std::size_t count, ChunkCorners& c)
{
    const double w = static_cast<double>(source.width);
    const double h = static_cast<double>(source.height);
    const double lastColumn = source.width == 0 ? 0.0 : w - 1.0;
    const double lastRow = source.height == 0 ? 0.0 : h - 1.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = xs[k];
        const double y = ys[k];
        c.inside[k] = x >= -0.5 && y >= -0.5 && x <= w - 0.5 && y <= h - 0.5 ? 1 : 0;
        double cx = x > 0.0 ? x : 0.0;
        cx = cx < lastColumn ? cx : lastColumn;
        double cy = y > 0.0 ? y : 0.0;
        cy = cy < lastRow ? cy : lastRow;
        const auto column = static_cast<std::int32_t>(cx);
        const auto row = static_cast<std::int32_t>(cy);
        c.column[k] = column;
        c.row[k] = row;
        c.nextColumn[k] = cx < lastColumn ? 1 : 0;
        c.nextRow[k] = cy < lastRow ? 1 : 0;
        c.fx[k] = cx - static_cast<double>(column);
        c.fy[k] = cy - static_cast<double>(row);
    }
}

// The four neighbours of each located sample; black outside the picture.
[[gnu::always_inline]] inline void fetch(const Source& source, std::size_t count, ChunkCorners& c)
{
    const std::size_t w = source.width;
    for (std::size_t k = 0; k < count; ++k) {
        if (c.inside[k] == 0) {
            c.p00[k] = c.p01[k] = c.p10[k] = c.p11[k] = 0;
            continue;
        }
        const std::size_t top = static_cast<std::size_t>(c.row[k]) * w + static_cast<std::size_t>(c.column[k]);
        const std::size_t bottom = top + (c.nextRow[k] != 0 ? w : 0);
        const std::size_t right = c.nextColumn[k] != 0 ? 1 : 0;
        c.p00[k] = loadPixel(source.bytes, top);
        c.p01[k] = loadPixel(source.bytes, top + right);
        c.p10[k] = loadPixel(source.bytes, bottom);
        c.p11[k] = loadPixel(source.bytes, bottom + right);
    }
}

template <std::uint32_t Rotation>
[[gnu::always_inline]] inline void firstPassChunks(const FirstPass& p, double rowX, double rowY, double* xs,
                                                   double* ys, ChunkCorners& corners, PixelWord* out)
{
    for (std::size_t j = 0; j < p.width; j += kChunk) {
        const std::size_t count = std::min(kChunk, p.width - j);
        positions<Rotation>(p, j, count, rowX, rowY, xs, ys);
        locate(p.source, xs, ys, count, corners);
        fetch(p.source, count, corners);
        shade(p.colour, corners, count, out + j);
    }
}

VESK_VECTOR_CLONES void firstPassRow(const FirstPass& p, std::uint32_t i, double* xs, double* ys,
                                     ChunkCorners& corners)
{
    const double gy = (i + 0.5) * p.rowScale / p.height + p.rowOffset - p.rowCentre;
    const double rowX = p.inverseX * gy;
    const double rowY = p.inverseY * gy;
    PixelWord* out = reinterpret_cast<PixelWord*>(p.out) + i * p.width;
    switch (p.rotation) {
    case 90:
        firstPassChunks<90>(p, rowX, rowY, xs, ys, corners, out);
        break;
    case 180:
        firstPassChunks<180>(p, rowX, rowY, xs, ys, corners, out);
        break;
    case 270:
        firstPassChunks<270>(p, rowX, rowY, xs, ys, corners, out);
        break;
    default:
        firstPassChunks<0>(p, rowX, rowY, xs, ys, corners, out);
        break;
    }
}

// The four-neighbour pass on one row, reading the first pass's output.
struct DetailPass {
    const std::uint8_t* in = nullptr;
    std::uint8_t* out = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
    double noiseReduction = 0;
    double sharpness = 0;
    const double* darkening = nullptr; // the vignette's k for every pixel
};

template <bool Smooth, bool Vignette>
[[gnu::always_inline]] inline std::uint32_t detailPixel(const DetailPass& p, std::uint32_t pixel, std::uint32_t left,
                                                        std::uint32_t right, std::uint32_t below,
                                                        std::uint32_t above, double k)
{
    double value[3];
    double average[3];
    for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        value[c] = channel(pixel, shift);
        average[c]
            = (channel(left, shift) + channel(right, shift) + channel(below, shift) + channel(above, shift)) / 4.0;
    }
    double r = 0.0;
    if constexpr (Smooth) {
        const double db = (value[0] - average[0]) / 255.0;
        const double dg = (value[1] - average[1]) / 255.0;
        const double dr = (value[2] - average[2]) / 255.0;
        const double e = std::sqrt(db * db + dg * dg + dr * dr);
        double f = (e - 0.02) / 0.16;
        f = f > 0.0 ? f : 0.0;
        f = f < 1.0 ? f : 1.0;
        r = (1.0 - (3.0 - 2.0 * f) * (f * f)) * p.noiseReduction * 0.65;
    }
    std::uint32_t out = kOpaque;
    for (int c = 0; c < 3; ++c) {
        double mixed;
        // Without smoothing r is ±0, and (1 − r)·v + r·a is exactly v.
        if constexpr (Smooth) {
            mixed = (1.0 - r) * value[c] + r * average[c];
        } else {
            mixed = value[c];
        }
        double shaded = mixed + (value[c] - average[c]) * p.sharpness;
        // Without a vignette k is exactly 1.
        if constexpr (Vignette) {
            shaded = shaded * k;
        }
        out |= toByte(shaded) << (8 * c);
    }
    return out;
}

template <bool Smooth, bool Vignette>
[[gnu::always_inline]] inline void detailRow(const DetailPass& p, std::uint32_t i)
{
    const std::size_t w = p.width;
    if (w == 0) {
        return;
    }
    const auto* in = reinterpret_cast<const PixelWord*>(p.in);
    const PixelWord* __restrict row = in + i * w;
    const PixelWord* __restrict above = i > 0 ? row - w : row;
    const PixelWord* __restrict below = i + 1 < p.height ? row + w : row;
    PixelWord* __restrict out = reinterpret_cast<PixelWord*>(p.out) + i * w;
    const double* __restrict k = Vignette ? p.darkening + i * w : nullptr;
    // At the border the pixel itself stands in for the missing neighbour.
    const auto edge = [&](std::size_t j) {
        const std::size_t left = j > 0 ? j - 1 : j;
        const std::size_t right = j + 1 < w ? j + 1 : j;
        out[j] = detailPixel<Smooth, Vignette>(p, row[j], row[left], row[right], below[j], above[j],
                                               Vignette ? k[j] : 1.0);
    };
    edge(0);
    for (std::size_t j = 1; j + 1 < w; ++j) {
        out[j] = detailPixel<Smooth, Vignette>(p, row[j], row[j - 1], row[j + 1], below[j], above[j],
                                               Vignette ? k[j] : 1.0);
    }
    if (w > 1) {
        edge(w - 1);
    }
}

VESK_VECTOR_CLONES void detailRowSmoothVignette(const DetailPass& p, std::uint32_t i)
{
    detailRow<true, true>(p, i);
}

VESK_VECTOR_CLONES void detailRowSmooth(const DetailPass& p, std::uint32_t i)
{
    detailRow<true, false>(p, i);
}

VESK_VECTOR_CLONES void detailRowVignette(const DetailPass& p, std::uint32_t i)
{
    detailRow<false, true>(p, i);
}

VESK_VECTOR_CLONES void detailRowSharpen(const DetailPass& p, std::uint32_t i)
{
    detailRow<false, false>(p, i);
}

// The vignette's darkening of one row, the same for every frame of a size.
VESK_VECTOR_CLONES void vignetteRow(double* __restrict k, const double* __restrict columns, std::uint32_t i,
                                    std::size_t width, double height, double vignette)
{
    const double t = (i + 0.5) / height - 0.5;
    const double rowPart = t * t;
    for (std::size_t j = 0; j < width; ++j) {
        const double rho = std::sqrt(rowPart + columns[j]);
        double g = (rho - 0.36) / 0.42;
        g = g > 0.0 ? g : 0.0;
        g = g < 1.0 ? g : 1.0;
        k[j] = 1.0 - (3.0 - 2.0 * g) * (g * g) * vignette * 0.78;
    }
}

VESK_VECTOR_CLONES void copyRow(const PixelWord* __restrict in, PixelWord* __restrict out, std::size_t width)
{
    for (std::size_t j = 0; j < width; ++j) {
        out[j] = in[j] | kOpaque;
    }
}

} // namespace

bool isIdentityRender(const EditTransform& t, const VideoFrame& decoded, const VideoPicture& picture)
{
    const double w = decoded.width;
    const double h = decoded.height;
    const std::array<double, 12> identityColour{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    return t.width == decoded.width && t.height == decoded.height && picture.width == decoded.width
        && picture.height == decoded.height && picture.rotation == 0
        && picture.pixel_aspect_numerator == picture.pixel_aspect_denominator && picture.pixel_aspect_numerator != 0
        && decoded.bytes.size() >= std::size_t{4} * decoded.width * decoded.height && t.displayWidth == w
        && t.displayHeight == h && t.cropX == 0 && t.cropY == 0 && t.cropWidth == w && t.cropHeight == h
        && t.centerX == w / 2 && t.centerY == h / 2 && t.inverse == std::array<double, 4>{1, 0, 0, 1}
        && t.colour == identityColour && t.noiseReduction == 0 && t.sharpness == 0 && t.vignette == 0;
}

struct FrameRenderer::Scratch {
    double xs[kChunk];
    double ys[kChunk];
    ChunkCorners corners;
};

std::array<double, 3> SampleBilinear(const VideoFrame& frame, double x, double y)
{
    const Source source = sourceOf(frame);
    ChunkCorners c;
    locate(source, &x, &y, 1, c);
    fetch(source, 1, c);
    return {interpolate(c.p00[0], c.p01[0], c.p10[0], c.p11[0], c.fx[0], c.fy[0], 0),
            interpolate(c.p00[0], c.p01[0], c.p10[0], c.p11[0], c.fx[0], c.fy[0], 8),
            interpolate(c.p00[0], c.p01[0], c.p10[0], c.p11[0], c.fx[0], c.fy[0], 16)};
}

FrameRenderer::FrameRenderer() : FrameRenderer(Settings{}) { }

FrameRenderer::FrameRenderer(Settings settings) : m_settings(std::move(settings))
{
    unsigned threads = m_settings.threads;
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    m_pool = std::make_unique<RowPool>(threads);
    m_scratch = std::make_unique<Scratch[]>(m_pool->participants());
}

FrameRenderer::~FrameRenderer() = default;

unsigned FrameRenderer::threadCount() const
{
    return m_pool->participants();
}

bool FrameRenderer::RenderFrame(const EditTransform& t, const VideoFrame& decoded, const VideoPicture& picture,
                                VideoFrame& output, const std::atomic<bool>& cancelled)
{
    output.width = t.width;
    output.height = t.height;
    const std::size_t width = t.width;
    const std::size_t height = t.height;
    output.bytes.resize(width * height * 4);
    const auto hook = [this](std::uint32_t row) {
        if (m_settings.rowHook) {
            m_settings.rowHook(row);
        }
    };

    if (m_settings.identityFastPath && isIdentityRender(t, decoded, picture)) {
        const auto* in = reinterpret_cast<const PixelWord*>(decoded.bytes.data());
        auto* out = reinterpret_cast<PixelWord*>(output.bytes.data());
        return m_pool->run(t.height, cancelled, [&](std::uint32_t i, unsigned) {
            hook(i);
            copyRow(in + i * width, out + i * width, width);
        });
    }

    const bool detail = t.noiseReduction != 0 || t.sharpness != 0 || t.vignette != 0;
    if (detail) {
        m_firstPass.resize(output.bytes.size());
    }

    m_columnX.resize(width);
    m_columnY.resize(width);
    for (std::size_t j = 0; j < width; ++j) {
        const double gx = (j + 0.5) * t.cropWidth / static_cast<double>(width) + t.cropX - t.centerX;
        m_columnX[j] = t.inverse[0] * gx;
        m_columnY[j] = t.inverse[1] * gx;
    }
    FirstPass first;
    first.source = sourceOf(decoded);
    first.colour = t.colour;
    first.columnX = m_columnX.data();
    first.columnY = m_columnY.data();
    first.width = width;
    first.rotation = picture.rotation;
    first.rowScale = t.cropHeight;
    first.rowOffset = t.cropY;
    first.rowCentre = t.centerY;
    first.height = static_cast<double>(height);
    first.inverseX = t.inverse[2];
    first.inverseY = t.inverse[3];
    first.halfWidth = t.displayWidth / 2;
    first.halfHeight = t.displayHeight / 2;
    first.aspectNumerator = picture.pixel_aspect_numerator;
    first.aspectDenominator = picture.pixel_aspect_denominator;
    first.rotatedWidth = static_cast<double>(picture.width) * first.aspectNumerator / first.aspectDenominator;
    first.rotatedHeight = picture.height;
    first.out = detail ? m_firstPass.data() : output.bytes.data();

    const bool rendered = m_pool->run(t.height, cancelled, [&](std::uint32_t i, unsigned participant) {
        hook(i);
        Scratch& s = m_scratch[participant];
        firstPassRow(first, i, s.xs, s.ys, s.corners);
    });
    if (!rendered || !detail) {
        return rendered;
    }

    if (t.vignette != 0) {
        prepareVignette(t);
    }
    DetailPass pass;
    pass.in = m_firstPass.data();
    pass.out = output.bytes.data();
    pass.width = width;
    pass.height = height;
    pass.noiseReduction = t.noiseReduction;
    pass.sharpness = t.sharpness;
    pass.darkening = m_vignette.data();
    const bool smooth = t.noiseReduction != 0;
    const auto row = smooth ? (t.vignette != 0 ? detailRowSmoothVignette : detailRowSmooth)
                            : (t.vignette != 0 ? detailRowVignette : detailRowSharpen);
    return m_pool->run(t.height, cancelled, [&](std::uint32_t i, unsigned) {
        hook(i);
        row(pass, i);
    });
}

void FrameRenderer::prepareVignette(const EditTransform& t)
{
    if (m_vignetteWidth == t.width && m_vignetteHeight == t.height && m_vignetteStrength == t.vignette) {
        return;
    }
    const std::size_t width = t.width;
    std::vector<double> columns(width);
    for (std::size_t j = 0; j < width; ++j) {
        const double d = (j + 0.5) / static_cast<double>(width) - 0.5;
        columns[j] = d * d;
    }
    m_vignette.resize(width * t.height);
    // Built whole even when the frame is being cancelled, since it is kept.
    const std::atomic<bool> never{false};
    m_pool->run(t.height, never, [&](std::uint32_t i, unsigned) {
        vignetteRow(m_vignette.data() + i * width, columns.data(), i, width, static_cast<double>(t.height),
                    t.vignette);
    });
    m_vignetteWidth = t.width;
    m_vignetteHeight = t.height;
    m_vignetteStrength = t.vignette;
}

} // namespace vesk::video_editor
