#pragma once

#include <QSizeF>

#include <limits>
#include <optional>

namespace vesk {

// A layout box: sizes from min to max in each dimension (max may be
// unbounded). Pure values, as the image views' geometry uses them.
struct ImageBoxConstraints {
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    double minWidth = 0;
    double maxWidth = kUnbounded;
    double minHeight = 0;
    double maxHeight = kUnbounded;

    [[nodiscard]] static ImageBoxConstraints tight(double width, double height) { return {width, width, height, height}; }
    [[nodiscard]] bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }
    // Explicit width and height pinned where given, clamped into the box.
    [[nodiscard]] ImageBoxConstraints tighten(std::optional<double> width, std::optional<double> height) const;
    // These constraints kept inside `outer`.
    [[nodiscard]] ImageBoxConstraints enforce(const ImageBoxConstraints& outer) const;
    [[nodiscard]] QSizeF constrain(QSizeF size) const;
    // The size within the box closest to `size` that keeps its aspect ratio
    // where the box allows it.
    [[nodiscard]] QSizeF constrainKeepingAspect(QSizeF size) const;
    [[nodiscard]] QSizeF smallest() const { return constrain(QSizeF(0, 0)); }

    friend bool operator==(const ImageBoxConstraints&, const ImageBoxConstraints&) = default;
};

enum class ImageFit { Fill, Contain, Cover, FitWidth, FitHeight, None, ScaleDown };

// The part of the source shown (pixels) and where it lands (logical pixels).
struct FittedImageSizes {
    QSizeF source;
    QSizeF destination;
};
[[nodiscard]] FittedImageSizes applyImageFit(ImageFit fit, QSizeF input, QSizeF output);

// How far to decode an image: a size in pixels and the logical size to lay
// it out at.
struct ImageDecodeBudget {
    int decodeWidth = 0;
    int decodeHeight = 0;
    QSizeF layoutSize;

    friend bool operator==(const ImageDecodeBudget&, const ImageDecodeBudget&) = default;
};

// Every decoded feed image stays within 4096 pixels per edge, 2^23 pixels in
// all and the physical pixels it covers, in steps of 32 so small layout
// changes reuse one decode. None: decode at full size (nothing to shrink, or
// inputs that are not usable).
[[nodiscard]] std::optional<ImageDecodeBudget> imageDecodeBudget(const ImageBoxConstraints& constraints, ImageFit fit,
                                                                 std::optional<double> height, QSizeF pixelSize,
                                                                 std::optional<double> width, double devicePixelRatio,
                                                                 double scale);

// The box an image view takes before its image is built: the explicit width
// and height pinned, then the intrinsic size kept in aspect, else the
// smallest size allowed.
struct ImageDecodeSizing {
    std::optional<QSizeF> size;
    std::optional<double> width;
    std::optional<double> height;

    [[nodiscard]] QSizeF sizeFor(const ImageBoxConstraints& constraints) const;
    [[nodiscard]] double maxIntrinsicHeight(double width) const;
    [[nodiscard]] double maxIntrinsicWidth(double height) const;
    [[nodiscard]] double minIntrinsicHeight(double width) const;
    [[nodiscard]] double minIntrinsicWidth(double height) const;
    [[nodiscard]] QSizeF dryLayout(const ImageBoxConstraints& constraints) const { return sizeFor(constraints); }

    friend bool operator==(const ImageDecodeSizing&, const ImageDecodeSizing&) = default;
};

} // namespace vesk
