#include "shared/theme/tolvane_theme_data.h"

#include "shared/layout/accessible_text_scaler.h"
#include "shared/theme/tolvane_theme.h"

#include <algorithm>

namespace vesk {

TolvaneThemeData TolvaneThemeData::build(Brightness brightness, bool desktop, double scale,
                                         const TextScaler* textScaler)
{
    const LinearTextScaler unscaled;
    const TextScaler& scaler = textScaler ? *textScaler : unscaled;
    const TolvanePalette p = TolvaneTheme::paletteFor(brightness);
    const bool isDark = brightness == Brightness::Dark;
    const QColor accent = argb(kAccent);
    const QColor white = argb(0xFFFFFFFF);
    const double s = std::clamp(scale, 0.94, 1.18);
    const double h = std::clamp((desktop ? 50.0 : 48.0) * s, 46.0, 58.0);
    const double r = std::clamp(14.0 * s, 13.0, 18.0);
    const auto style = [&scaler](const QColor& color, double size, int weight, double lineHeight = 0,
                                 double letterSpacing = 0) {
        return TolvaneTextStyle::make(color, size, weight, lineHeight, letterSpacing, scaler);
    };

    TolvaneThemeData t;
    t.dark = isDark;
    t.desktop = desktop;
    t.scale = s;
    t.controlHeight = h;
    t.buttonRadius = r;
    t.accent = accent;
    t.palette = p;
    t.paletteExtension = p;

    t.bodyLarge = style(p.ink(), 17, 400, 1.3);
    t.bodyMedium = style(p.ink(), 16, 400, 1.31);
    t.bodySmall = style(p.muted(), 13, 400, 1.3);
    t.labelLarge = style(p.ink(), 15, 600);
    t.titleLarge = style(p.ink(), 22, 700, 0, -0.3);
    t.titleMedium = style(p.ink(), 16, 600);

    t.scaffoldBackground = p.bg();
    t.canvasColor = p.surface();
    t.cardColor = p.surface();
    t.dividerColor = p.line();
    t.disabledColor = withAlpha(p.mutedSoft(), 0.62);
    t.hoverColor = withAlpha(p.ink(), 0.06);
    t.highlightColor = withAlpha(p.ink(), 0.08);
    t.focusColor = withAlpha(accent, 0.12);
    // Linux takes the fade-upwards page transition.
    t.pageTransition = QStringLiteral("fadeUpwards");

    t.appBarForeground = p.ink();
    t.appBarTitle = style(p.ink(), 22, 700);
    t.navigationBarBackground = p.glassStrong();
    t.navigationBarIndicator = withAlpha(accent, 0.12);
    t.bottomNavigationBackground = p.surface();
    t.bottomNavigationSelected = accent;
    t.bottomNavigationUnselected = p.muted();

    t.sheetBackground = p.surface();
    t.sheetModalBackground = p.glassStrong();
    t.sheetTopRadius = 28 * s;
    t.sheetHandleColor = p.mutedSoft();
    t.sheetHandleWidth = 38 * s;
    t.sheetHandleHeight = 4 * s;
    t.sheetMaxWidth = desktop ? 720 : 0;

    t.cardRadius = 20 * s;
    t.dividerThickness = 1;

    t.listTileColor = p.ink();
    t.listTilePaddingHorizontal = 16 * s;
    t.listTilePaddingVertical = 2 * s;
    t.listTileMinLeadingWidth = 34 * s;
    t.listTileMinHeight = h;

    t.iconSize = 24 * s;
    t.iconColor = p.ink();
    t.iconButtonForeground = p.ink();
    t.iconButtonDisabledForeground = p.mutedSoft();
    t.iconButtonMinSize = 44 * s;

    t.buttonText = style(p.ink(), 15, 600);
    t.textButtonForeground = isDark ? argb(0xFFA69FFF) : accent;
    t.textButtonMinWidth = 48;
    t.textButtonPaddingHorizontal = 18 * s;
    t.textButtonPaddingVertical = 13 * s;

    t.filledButtonBackground = accent;
    t.filledButtonForeground = white;
    t.filledButtonDisabledBackground = p.line();
    t.filledButtonDisabledForeground = p.muted();
    t.filledButtonMinWidth = 56 * s;
    t.filledButtonPaddingHorizontal = 22 * s;
    t.filledButtonPaddingVertical = 15 * s;
    t.elevatedButtonBackground = p.glassStrong();
    t.elevatedButtonForeground = p.ink();
    t.outlinedButtonForeground = p.ink();
    t.outlinedButtonBorder = p.line();
    t.outlinedButtonBorderWidth = 1;
    t.outlinedButtonPaddingHorizontal = 20 * s;
    t.outlinedButtonPaddingVertical = 14 * s;

    t.switchThumbSelected = white;
    t.switchThumbUnselected = p.mutedSoft();
    t.switchTrackSelected = accent;
    t.switchTrackUnselected = p.line();
    t.checkboxFill = accent;
    t.checkboxCheck = white;
    t.checkboxBorder = p.muted();
    t.checkboxBorderWidth = 1.5;
    t.radioSelected = accent;
    t.radioUnselected = p.muted();

    t.chipBackground = p.glass();
    t.chipDisabled = p.line();
    t.chipLabel = style(p.ink(), 14, 500);
    t.chipSelectedLabel = style(isDark ? argb(0xFFA69FFF) : accent, 14, 600);
    t.chipSelectedColor = isDark ? argb(0xFF302A66) : argb(0xFFEDEBFF);
    t.chipPaddingHorizontal = 12 * s;
    t.chipPaddingVertical = 8 * s;
    t.chipRadius = 12 * s;

    t.snackBarBackground = isDark ? p.surfaceSoft() : p.ink();
    t.snackBarContent = style(isDark ? p.ink() : white, 14, 500);
    t.snackBarAction = isDark ? argb(0xFFA69FFF) : argb(0xFFCFCBFF);
    // Unlike the button radius, not clamped.
    t.snackBarRadius = 14 * s;

    t.dialogBackground = p.glassStrong();
    t.dialogShadow = withAlpha(p.shadow(), isDark ? 0.55 : 0.18);
    t.dialogRadius = 24 * s;
    t.dialogTitle = style(p.ink(), 21, 700);
    t.dialogContent = style(p.ink(), 15, 400, 1.4);

    t.popupMenuColor = p.surface();
    t.popupMenuRadius = 16 * s;
    t.popupMenuText = style(p.ink(), 14, 400);

    t.tooltipBackground = isDark ? argb(0xFFF4F7FB) : argb(0xFF111318);
    t.tooltipRadius = 10;
    t.tooltipText = style(isDark ? argb(0xFF111318) : white, 13, 700);

    t.progressColor = accent;
    t.progressTrack = p.line();

    t.inputFill = p.surfaceSoft();
    t.inputLabel = style(p.muted(), 15, 400);
    t.inputHelper = style(p.muted(), 13, 400);
    t.inputIconColor = p.muted();
    t.inputPaddingHorizontal = 18 * s;
    t.inputPaddingVertical = 16 * s;
    t.inputRadius = r;
    t.inputFocusBorder = accent;
    t.inputFocusBorderWidth = 1.5;
    return t;
}

} // namespace vesk
