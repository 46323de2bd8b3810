#pragma once

namespace vesk {

class TolvaneAdaptiveMetrics;

// Where the floating navigation goes and how big its parts are.
struct FloatingNavGeometry {
    double height = 0;
    double width = 0;
    double x = 0; // left edge, centred between the insets
    double insetLeft = 0;
    double insetRight = 0;
    double insetBottom = 0;
    double paddingHorizontal = 0;
    double paddingVertical = 0;
    double buttonHeight = 0;
    double iconSize = 0;
    // The voice mini player's distance from the bottom.
    double miniPlayerBottom = 0;
};

[[nodiscard]] FloatingNavGeometry floatingNavGeometry(double windowWidth, const TolvaneAdaptiveMetrics& metrics,
                                                      bool compact, bool immersiveClips, bool navigationShown);

} // namespace vesk
