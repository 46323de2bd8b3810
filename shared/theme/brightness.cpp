#include "shared/theme/brightness.h"

#include <QColor>

#include <cmath>

namespace vesk {
namespace {

double linearChannel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

Brightness estimateBrightness(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const double luminance = 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
                             0.0722 * linearChannel(rgb.blueF());
    constexpr double kThreshold = 0.15;
    return (luminance + 0.05) * (luminance + 0.05) > kThreshold ? Brightness::Light : Brightness::Dark;
}

} // namespace vesk
