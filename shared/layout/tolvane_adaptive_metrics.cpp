#include "shared/layout/tolvane_adaptive_metrics.h"

#include <algorithm>

namespace vesk {

TolvaneAdaptiveMetrics::TolvaneAdaptiveMetrics() : TolvaneAdaptiveMetrics(TolvaneDeviceClass::CompactPhone, 0.94, 14, 48, 22)
{
}

TolvaneAdaptiveMetrics::TolvaneAdaptiveMetrics(TolvaneDeviceClass deviceClass, double scaleFactor,
                                               double horizontalPadding, double controlHeight, double iconSize)
    : m_deviceClass(deviceClass), m_scaleFactor(scaleFactor), m_horizontalPadding(horizontalPadding),
      m_controlHeight(controlHeight), m_iconSize(iconSize)
{
}

TolvaneAdaptiveMetrics TolvaneAdaptiveMetrics::fromSize(QSizeF size, bool allowDesktop)
{
    return fromWidth(size.width(), allowDesktop);
}

TolvaneAdaptiveMetrics TolvaneAdaptiveMetrics::fromWidth(double w, bool allowDesktop)
{
    // Checked in this order; a NaN width fails every test.
    if (allowDesktop && w >= kDesktopLayoutWidth && w >= 1200) {
        return {TolvaneDeviceClass::Desktop, 1.12, 32, 60, 26};
    }
    if (allowDesktop && w >= kDesktopLayoutWidth && w < 1200) {
        return {TolvaneDeviceClass::Desktop, 1.08, 26, 56, 25};
    }
    if (w >= 600 && w >= 760) {
        return {TolvaneDeviceClass::Tablet, 1.14, 28, 60, 26};
    }
    if (w >= 600) {
        return {TolvaneDeviceClass::Tablet, 1.10, 24, 58, 26};
    }
    if (w >= 430) {
        return {TolvaneDeviceClass::LargePhone, 1.06, 18, 54, 25};
    }
    if (w >= 360) {
        return {TolvaneDeviceClass::Phone, 1.00, 16, 52, 24};
    }
    return {};
}

double TolvaneAdaptiveMetrics::scale(double base, double max, double min) const
{
    return std::min(std::max(base * m_scaleFactor, min), max);
}

bool useTolvaneDesktopLayout(double windowWidth)
{
    return windowWidth >= TolvaneAdaptiveMetrics::kDesktopLayoutWidth;
}

} // namespace vesk
