#include "shared/theme/tolvane_text_style.h"

#include "shared/layout/accessible_text_scaler.h"

namespace vesk {

TolvaneTextStyle TolvaneTextStyle::make(const QColor& color, double fontSize, int weight, double lineHeight,
                                        double letterSpacing, const TextScaler& scaler)
{
    TolvaneTextStyle style;
    style.color = color;
    style.fontSize = fontSize;
    style.pixelSize = scaler.scale(fontSize);
    style.weight = weight;
    style.lineHeight = lineHeight;
    style.lineHeightPixels = lineHeight > 0 ? lineHeight * style.pixelSize : 0;
    style.letterSpacing = letterSpacing;
    return style;
}

} // namespace vesk
