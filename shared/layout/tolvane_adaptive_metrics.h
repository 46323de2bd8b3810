#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace vesk {

namespace tolvane_device {
Q_NAMESPACE
QML_NAMED_ELEMENT(TolvaneDeviceClass)
// The window-width bands.
enum class TolvaneDeviceClass { CompactPhone, Phone, LargePhone, Tablet, Desktop };
Q_ENUM_NS(TolvaneDeviceClass)
} // namespace tolvane_device
using tolvane_device::TolvaneDeviceClass;

// Chrome sizes by window width: a scale factor, the page gutter, the
// standard control height and icon size. Immutable.
class TolvaneAdaptiveMetrics {
    Q_GADGET
    QML_VALUE_TYPE(tolvaneAdaptiveMetrics)
    Q_PROPERTY(vesk::tolvane_device::TolvaneDeviceClass deviceClass READ deviceClass CONSTANT)
    Q_PROPERTY(double scaleFactor READ scaleFactor CONSTANT)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding CONSTANT)
    Q_PROPERTY(double controlHeight READ controlHeight CONSTANT)
    Q_PROPERTY(double iconSize READ iconSize CONSTANT)

public:
    static constexpr double kDesktopLayoutWidth = 840;

    // The compact-phone band.
    TolvaneAdaptiveMetrics();
    TolvaneAdaptiveMetrics(TolvaneDeviceClass deviceClass, double scaleFactor, double horizontalPadding,
                           double controlHeight, double iconSize);

    // Only the width is read; an undefined width is the compact band.
    [[nodiscard]] static TolvaneAdaptiveMetrics fromSize(QSizeF size, bool allowDesktop);
    [[nodiscard]] static TolvaneAdaptiveMetrics fromWidth(double width, bool allowDesktop);

    // base × the scale factor, clamped to [min, max].
    Q_INVOKABLE [[nodiscard]] double scale(double base, double max, double min) const;

    [[nodiscard]] TolvaneDeviceClass deviceClass() const { return m_deviceClass; }
    [[nodiscard]] double scaleFactor() const { return m_scaleFactor; }
    [[nodiscard]] double horizontalPadding() const { return m_horizontalPadding; }
    [[nodiscard]] double controlHeight() const { return m_controlHeight; }
    [[nodiscard]] double iconSize() const { return m_iconSize; }

    friend bool operator==(const TolvaneAdaptiveMetrics&, const TolvaneAdaptiveMetrics&) = default;

private:
    TolvaneDeviceClass m_deviceClass;
    double m_scaleFactor;
    double m_horizontalPadding;
    double m_controlHeight;
    double m_iconSize;
};

// The desktop layouts (split panes, content frames, shortcuts) hold from a
// window width of 840 logical pixels, whatever the metrics' bands.
[[nodiscard]] bool useTolvaneDesktopLayout(double windowWidth);

} // namespace vesk
