#include "features/shell/floating_nav_geometry.h"

#include "shared/layout/tolvane_adaptive_metrics.h"

#include <algorithm>

namespace vesk {

FloatingNavGeometry floatingNavGeometry(double windowWidth, const TolvaneAdaptiveMetrics& metrics, bool compact,
                                        bool immersiveClips, bool navigationShown)
{
    FloatingNavGeometry g;
    g.height = compact ? 54 : metrics.scale(66, 74, 62);
    g.insetLeft = immersiveClips ? 62 : metrics.horizontalPadding();
    g.insetRight = immersiveClips ? 14 : metrics.horizontalPadding();
    g.insetBottom = immersiveClips ? 12 : 14;
    const double target = compact ? std::min(0.84 * windowWidth, 340.0) : 500.0;
    const double room = std::max(0.0, windowWidth - g.insetLeft - g.insetRight);
    g.width = std::min(target, room);
    g.x = g.insetLeft + (room - g.width) / 2;
    g.paddingHorizontal = compact ? 5 : 8;
    g.paddingVertical = compact ? 5 : 7;
    g.buttonHeight = compact ? 44 : metrics.scale(52, 58, 48);
    g.iconSize = compact ? 24 : metrics.scale(27, 30, 25);
    g.miniPlayerBottom = navigationShown ? (compact ? 80 : 92) : 14;
    return g;
}

} // namespace vesk
