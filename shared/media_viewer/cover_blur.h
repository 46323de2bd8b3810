#pragma once

#include <QImage>

#include <array>

namespace vesk {

// The widths of the three box passes whose repetition approximates a
// Gaussian of this sigma (each odd, at least 1).
[[nodiscard]] std::array<int, 3> coverBlurBoxWidths(double sigma);

// The image blurred in both directions by three box passes per direction,
// edges clamped (pixels past an edge repeat it). Premultiplied ARGB out, so
// the result can be drawn as it is. A null image comes back null.
[[nodiscard]] QImage blurForCover(const QImage& source, double sigma);

} // namespace vesk
