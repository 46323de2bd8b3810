#include "core/media/image_decode_budget.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double kMaxEdge = 4096;
constexpr double kMaxPixels = 8388608;
constexpr double kStep = 32;

bool positiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

bool positiveFinite(QSizeF size)
{
    return positiveFinite(size.width()) && positiveFinite(size.height());
}

double clampTo(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

int roundedEdge(double pixels, double s)
{
    const double whole = std::ceil(pixels);
    const double stepped = kStep * std::ceil(pixels * s / kStep);
    return static_cast<int>(std::min(kMaxEdge, std::max(1.0, std::min(whole, stepped))));
}

} // namespace

ImageBoxConstraints ImageBoxConstraints::tighten(std::optional<double> width, std::optional<double> height) const
{
    ImageBoxConstraints out = *this;
    if (width) {
        out.minWidth = out.maxWidth = clampTo(*width, minWidth, maxWidth);
    }
    if (height) {
        out.minHeight = out.maxHeight = clampTo(*height, minHeight, maxHeight);
    }
    return out;
}

ImageBoxConstraints ImageBoxConstraints::enforce(const ImageBoxConstraints& outer) const
{
    return {clampTo(minWidth, outer.minWidth, outer.maxWidth), clampTo(maxWidth, outer.minWidth, outer.maxWidth),
            clampTo(minHeight, outer.minHeight, outer.maxHeight), clampTo(maxHeight, outer.minHeight, outer.maxHeight)};
}

QSizeF ImageBoxConstraints::constrain(QSizeF size) const
{
    return {clampTo(size.width(), minWidth, maxWidth), clampTo(size.height(), minHeight, maxHeight)};
}

QSizeF ImageBoxConstraints::constrainKeepingAspect(QSizeF size) const
{
    if (isTight()) {
        return smallest();
    }
    double width = size.width();
    double height = size.height();
    const double aspect = width / height;
    if (width > maxWidth) {
        width = maxWidth;
        height = width / aspect;
    }
    if (height > maxHeight) {
        height = maxHeight;
        width = height * aspect;
    }
    if (width < minWidth) {
        width = minWidth;
        height = width / aspect;
    }
    if (height < minHeight) {
        height = minHeight;
        width = height * aspect;
    }
    return constrain(QSizeF(width, height));
}

FittedImageSizes applyImageFit(ImageFit fit, QSizeF input, QSizeF output)
{
    if (input.width() <= 0 || input.height() <= 0 || output.width() <= 0 || output.height() <= 0) {
        return {};
    }
    const bool outputWider = output.width() / output.height() > input.width() / input.height();
    const QSizeF byHeight(input.width() * output.height() / input.height(), output.height());
    const QSizeF byWidth(output.width(), input.height() * output.width() / input.width());
    switch (fit) {
    case ImageFit::Fill:
        return {input, output};
    case ImageFit::Contain:
        return {input, outputWider ? byHeight : byWidth};
    case ImageFit::Cover:
        return {outputWider ? QSizeF(input.width(), input.width() * output.height() / output.width())
                            : QSizeF(input.height() * output.width() / output.height(), input.height()),
                output};
    case ImageFit::FitWidth:
        if (outputWider) {
            return {QSizeF(input.width(), input.width() * output.height() / output.width()), output};
        }
        return {input, byWidth};
    case ImageFit::FitHeight:
        if (outputWider) {
            return {input, byHeight};
        }
        return {QSizeF(input.height() * output.width() / output.height(), input.height()), output};
    case ImageFit::None: {
        const QSizeF shown(std::min(input.width(), output.width()), std::min(input.height(), output.height()));
        return {shown, shown};
    }
    case ImageFit::ScaleDown: {
        QSizeF destination = input;
        const double aspect = input.width() / input.height();
        if (destination.height() > output.height()) {
            destination = QSizeF(output.height() * aspect, output.height());
        }
        if (destination.width() > output.width()) {
            destination = QSizeF(output.width(), output.width() / aspect);
        }
        return {input, destination};
    }
    }
    return {};
}

std::optional<ImageDecodeBudget> imageDecodeBudget(const ImageBoxConstraints& constraints, ImageFit fit,
                                                   std::optional<double> height, QSizeF pixelSize,
                                                   std::optional<double> width, double devicePixelRatio, double scale)
{
    if (!positiveFinite(pixelSize) || !positiveFinite(devicePixelRatio) || !positiveFinite(scale)) {
        return std::nullopt;
    }
    const QSizeF layoutSize = constraints.tighten(width, height).constrainKeepingAspect(pixelSize / scale);
    if (!positiveFinite(layoutSize)) {
        return std::nullopt;
    }
    const FittedImageSizes fitted = applyImageFit(fit, pixelSize, layoutSize);
    if (!(fitted.source.width() > 0 && fitted.source.height() > 0 && fitted.destination.width() > 0
          && fitted.destination.height() > 0)) {
        return std::nullopt;
    }
    const double pixelWidth = pixelSize.width();
    const double pixelHeight = pixelSize.height();
    double s = std::max(fitted.destination.width() / fitted.source.width(),
                        fitted.destination.height() / fitted.source.height())
        * devicePixelRatio;
    s = std::min({s, 1.0, kMaxEdge / std::max(pixelWidth, pixelHeight),
                  std::sqrt(kMaxPixels / (pixelWidth * pixelHeight))});
    if (s >= 1) {
        return std::nullopt;
    }
    int decodeWidth = roundedEdge(pixelWidth, s);
    int decodeHeight = roundedEdge(pixelHeight, s);
    const double area = double(decodeWidth) * double(decodeHeight);
    if (area > kMaxPixels) {
        const double shrink = std::sqrt(kMaxPixels / area);
        decodeWidth = std::max(1, static_cast<int>(std::floor(decodeWidth * shrink)));
        decodeHeight = std::max(1, static_cast<int>(std::floor(decodeHeight * shrink)));
    }
    if (decodeWidth < pixelWidth || decodeHeight < pixelHeight) {
        return ImageDecodeBudget{decodeWidth, decodeHeight, layoutSize};
    }
    return std::nullopt;
}

QSizeF ImageDecodeSizing::sizeFor(const ImageBoxConstraints& constraints) const
{
    ImageBoxConstraints own;
    if (width) {
        own.minWidth = own.maxWidth = *width;
    }
    if (height) {
        own.minHeight = own.maxHeight = *height;
    }
    const ImageBoxConstraints box = own.enforce(constraints);
    if (size) {
        return box.constrainKeepingAspect(*size);
    }
    return box.smallest();
}

double ImageDecodeSizing::maxIntrinsicHeight(double forWidth) const
{
    ImageBoxConstraints box;
    if (std::isfinite(forWidth)) {
        box.minWidth = box.maxWidth = forWidth;
    }
    return sizeFor(box).height();
}

double ImageDecodeSizing::maxIntrinsicWidth(double forHeight) const
{
    ImageBoxConstraints box;
    if (std::isfinite(forHeight)) {
        box.minHeight = box.maxHeight = forHeight;
    }
    return sizeFor(box).width();
}

double ImageDecodeSizing::minIntrinsicHeight(double forWidth) const
{
    return (width || height) ? maxIntrinsicHeight(forWidth) : 0;
}

double ImageDecodeSizing::minIntrinsicWidth(double forHeight) const
{
    return (width || height) ? maxIntrinsicWidth(forHeight) : 0;
}

} // namespace vesk
