#include "shared/layout/desktop_split_view_layout.h"

#include <algorithm>

namespace vesk {

double clampWidth(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

SplitViewLayout layoutSplitView(double availableWidth, double requestedLeadingWidth, const SplitViewBounds& bounds)
{
    const double w = std::max(0.0, availableWidth);
    SplitViewLayout layout;
    layout.dividerWidth = std::min(bounds.dividerWidth, w);
    layout.available = std::max(0.0, w - layout.dividerWidth);
    layout.minimum = std::min(layout.available, bounds.minLeadingWidth);
    layout.maximum = std::max(layout.minimum,
                              std::min(bounds.maxLeadingWidth, std::max(0.0, layout.available - bounds.minTrailingWidth)));
    layout.leadingWidth = clampWidth(requestedLeadingWidth, layout.minimum, layout.maximum);
    layout.trailingWidth = std::max(0.0, layout.available - layout.leadingWidth);
    layout.resizable = layout.maximum - layout.minimum >= 1;
    layout.canShrink = layout.leadingWidth - layout.minimum >= 1;
    layout.canGrow = layout.maximum - layout.leadingWidth >= 1;
    layout.shrinkTarget = std::max(layout.minimum, layout.leadingWidth - bounds.step);
    layout.growTarget = std::min(layout.maximum, layout.leadingWidth + bounds.step);
    return layout;
}

} // namespace vesk
