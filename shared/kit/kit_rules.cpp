#include "shared/kit/kit_rules.h"

#include "shared/kit/material_icons.h"
#include "shared/layout/tolvane_adaptive_metrics.h"
#include "shared/theme/brightness.h"
#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_theme.h"

#include "core/util/white_space.h"

#include <algorithm>

namespace vesk {

TolvaneInsets AppScaffold::headerPaddingOf(const TolvaneAdaptiveMetrics& metrics, bool compact)
{
    const double inset = metrics.horizontalPadding();
    return {
        .left = inset,
        .top = compact ? 4 : metrics.scale(14, 18, 12),
        .right = inset,
        .bottom = compact ? 4 : metrics.scale(12, 16, 10),
    };
}

TolvaneTextStyle feedPostTextStyle(const TolvaneTheme& theme)
{
    return TolvaneTextStyle::make(TolvaneTheme::paletteOf(theme.data()).ink(), 17, 400, 1.3, 0, theme.textScaler());
}

QString kitButtonLabel(QStringView label, QStringView icon)
{
    QString trimmed = trimWhiteSpace(label);
    return trimmed.isEmpty() ? iconSemanticLabel(icon) : trimmed;
}

QString softIconButtonText(QStringView tooltip, QStringView label, QStringView icon)
{
    for (QStringView text : {tooltip, label}) {
        if (QString trimmed = trimWhiteSpace(text); !trimmed.isEmpty()) {
            return trimmed;
        }
    }
    return iconSemanticLabel(icon);
}

double kitLabelWidth(double natural, double available)
{
    return available >= natural - 0.5 ? natural : std::max(0.0, available);
}

QColor softIconButtonSelectedPill(const QColor& pageBackground)
{
    return argb(estimateBrightness(pageBackground) == Brightness::Dark ? 0xFF302A66 : 0xFFEDEBFF);
}

QColor feedGlassCircleFill(const TolvanePalette& palette)
{
    const bool dark = estimateBrightness(palette.bg()) == Brightness::Dark;
    return withAlpha(palette.surface(), dark ? 0.81 : 0.77);
}

QColor feedGlassCircleRim(const TolvanePalette& palette)
{
    const bool dark = estimateBrightness(palette.bg()) == Brightness::Dark;
    return dark ? palette.glassLine() : withAlpha(argb(0xFFFFFFFF), 0.67);
}

} // namespace vesk
