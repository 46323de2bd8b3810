#pragma once

namespace vesk {

// The split view's parameters; the defaults are the desktop chat list's.
struct SplitViewBounds {
    double defaultLeadingWidth = 360;
    double minLeadingWidth = 280;
    double maxLeadingWidth = 480;
    double minTrailingWidth = 420;
    double dividerWidth = 12;
    double step = 24;
};

// Where the panes go for one available width.
struct SplitViewLayout {
    double dividerWidth = 0;
    double available = 0; // width for both panes
    double minimum = 0;   // m
    double maximum = 0;   // M
    double leadingWidth = 0;
    double trailingWidth = 0;
    bool resizable = false;
    bool canShrink = false;
    bool canGrow = false;
    double shrinkTarget = 0;
    double growTarget = 0;
};

// The leading pane gets the requested width within [m, M]: m is the
// minimum leading width (or all there is), M what leaves the trailing pane
// its minimum, capped at the maximum leading width and never below m.
[[nodiscard]] SplitViewLayout layoutSplitView(double availableWidth, double requestedLeadingWidth,
                                              const SplitViewBounds& bounds = {});

// value within [low, high]; low wins when they cross.
[[nodiscard]] double clampWidth(double value, double low, double high);

} // namespace vesk
