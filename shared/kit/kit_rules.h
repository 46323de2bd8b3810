#pragma once

#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_text_style.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class TolvaneAdaptiveMetrics;
class TolvaneTheme;

// Inner or outer margins of a view, in logical pixels. Immutable.
struct TolvaneInsets {
    Q_GADGET
    QML_VALUE_TYPE(tolvaneInsets)
    Q_PROPERTY(double left MEMBER left CONSTANT)
    Q_PROPERTY(double top MEMBER top CONSTANT)
    Q_PROPERTY(double right MEMBER right CONSTANT)
    Q_PROPERTY(double bottom MEMBER bottom CONSTANT)

public:
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    friend bool operator==(const TolvaneInsets&, const TolvaneInsets&) = default;
};

// The page frame's rules, shared with screens that draw their own header.
struct AppScaffold {
    // The header row's inner margins: the page inset left and right; 4 above
    // and below when compact, else scale(14, 18, 12) above and scale(12, 16, 10) below.
    [[nodiscard]] static TolvaneInsets headerPaddingOf(const TolvaneAdaptiveMetrics& metrics, bool compact);
    // The system's safe area: the desktop has no insets of its own.
    [[nodiscard]] static TolvaneInsets safeArea() { return {}; }
};

// The text style of post bodies in feeds: the theme's ink, 17 px, weight
// 400, line height 1.3, no letter spacing, the user's text scaling applied;
// no font family of its own on this platform.
[[nodiscard]] TolvaneTextStyle feedPostTextStyle(const TolvaneTheme& theme);

// What a kit button announces: the trimmed label, or the icon's label when
// the label is blank.
[[nodiscard]] QString kitButtonLabel(QStringView label, QStringView icon);
// A SoftIconButton's tooltip and accessibility text: the tooltip, else the
// label, else the icon's label, trimmed (a blank one passes to the next).
[[nodiscard]] QString softIconButtonText(QStringView tooltip, QStringView label, QStringView icon);
// A one-line label's width: its natural width while the room holds it (half
// a pixel of rounding allowed), else the room, never below 0.
[[nodiscard]] double kitLabelWidth(double natural, double available);
// The selected pill's background: deep violet on a dark page, pale violet on a light one.
[[nodiscard]] QColor softIconButtonSelectedPill(const QColor& pageBackground);
// The glass circle of the feed: its fill and its rim, by the page's brightness.
[[nodiscard]] QColor feedGlassCircleFill(const TolvanePalette& palette);
[[nodiscard]] QColor feedGlassCircleRim(const TolvanePalette& palette);

} // namespace vesk
