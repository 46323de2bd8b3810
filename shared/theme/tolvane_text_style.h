#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class TextScaler;

// One text style of the theme, with the text scaling already applied to
// its pixel size. lineHeight is a multiple of the font size (0: the font's
// own), lineHeightPixels the same in pixels for QML's fixed line height.
struct TolvaneTextStyle {
    Q_GADGET
    QML_VALUE_TYPE(tolvaneTextStyle)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(double fontSize MEMBER fontSize CONSTANT)
    Q_PROPERTY(double pixelSize MEMBER pixelSize CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(double lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(double lineHeightPixels MEMBER lineHeightPixels CONSTANT)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing CONSTANT)

public:
    QColor color;
    double fontSize = 14;  // as designed
    double pixelSize = 14; // as drawn
    int weight = 400;
    double lineHeight = 0;
    double lineHeightPixels = 0;
    double letterSpacing = 0;

    [[nodiscard]] static TolvaneTextStyle make(const QColor& color, double fontSize, int weight, double lineHeight,
                                               double letterSpacing, const TextScaler& scaler);

    friend bool operator==(const TolvaneTextStyle&, const TolvaneTextStyle&) = default;
};

} // namespace vesk
