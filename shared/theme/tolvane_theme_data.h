#pragma once

#include "shared/theme/brightness.h"
#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_text_style.h"

#include <QColor>
#include <QString>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

class TextScaler;

// The theme data of one brightness: the palette, the text styles and every
// kit control's colours and sizes. Sizes marked with the scale in the
// component table are already multiplied by it. Built by build(); read by
// QML through TolvaneTheme.data.
struct TolvaneThemeData {
    Q_GADGET
    QML_VALUE_TYPE(tolvaneThemeData)
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(bool desktop MEMBER desktop CONSTANT)
    Q_PROPERTY(double scale MEMBER scale CONSTANT)
    Q_PROPERTY(double controlHeight MEMBER controlHeight CONSTANT)
    Q_PROPERTY(double buttonRadius MEMBER buttonRadius CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(vesk::TolvanePalette palette MEMBER palette CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle bodyLarge MEMBER bodyLarge CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle bodyMedium MEMBER bodyMedium CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle bodySmall MEMBER bodySmall CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle labelLarge MEMBER labelLarge CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle titleLarge MEMBER titleLarge CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle titleMedium MEMBER titleMedium CONSTANT)
    Q_PROPERTY(QColor scaffoldBackground MEMBER scaffoldBackground CONSTANT)
    Q_PROPERTY(QColor canvasColor MEMBER canvasColor CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor CONSTANT)
    Q_PROPERTY(QColor disabledColor MEMBER disabledColor CONSTANT)
    Q_PROPERTY(QColor hoverColor MEMBER hoverColor CONSTANT)
    Q_PROPERTY(QColor highlightColor MEMBER highlightColor CONSTANT)
    Q_PROPERTY(QColor focusColor MEMBER focusColor CONSTANT)
    Q_PROPERTY(QString pageTransition MEMBER pageTransition CONSTANT)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle appBarTitle MEMBER appBarTitle CONSTANT)
    Q_PROPERTY(QColor navigationBarBackground MEMBER navigationBarBackground CONSTANT)
    Q_PROPERTY(QColor navigationBarIndicator MEMBER navigationBarIndicator CONSTANT)
    Q_PROPERTY(QColor bottomNavigationBackground MEMBER bottomNavigationBackground CONSTANT)
    Q_PROPERTY(QColor bottomNavigationSelected MEMBER bottomNavigationSelected CONSTANT)
    Q_PROPERTY(QColor bottomNavigationUnselected MEMBER bottomNavigationUnselected CONSTANT)
    Q_PROPERTY(QColor sheetBackground MEMBER sheetBackground CONSTANT)
    Q_PROPERTY(QColor sheetModalBackground MEMBER sheetModalBackground CONSTANT)
    Q_PROPERTY(double sheetTopRadius MEMBER sheetTopRadius CONSTANT)
    Q_PROPERTY(QColor sheetHandleColor MEMBER sheetHandleColor CONSTANT)
    Q_PROPERTY(double sheetHandleWidth MEMBER sheetHandleWidth CONSTANT)
    Q_PROPERTY(double sheetHandleHeight MEMBER sheetHandleHeight CONSTANT)
    Q_PROPERTY(double sheetMaxWidth MEMBER sheetMaxWidth CONSTANT)
    Q_PROPERTY(double cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(double dividerThickness MEMBER dividerThickness CONSTANT)
    Q_PROPERTY(QColor listTileColor MEMBER listTileColor CONSTANT)
    Q_PROPERTY(double listTilePaddingHorizontal MEMBER listTilePaddingHorizontal CONSTANT)
    Q_PROPERTY(double listTilePaddingVertical MEMBER listTilePaddingVertical CONSTANT)
    Q_PROPERTY(double listTileMinLeadingWidth MEMBER listTileMinLeadingWidth CONSTANT)
    Q_PROPERTY(double listTileMinHeight MEMBER listTileMinHeight CONSTANT)
    Q_PROPERTY(double iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(QColor iconColor MEMBER iconColor CONSTANT)
    Q_PROPERTY(QColor iconButtonForeground MEMBER iconButtonForeground CONSTANT)
    Q_PROPERTY(QColor iconButtonDisabledForeground MEMBER iconButtonDisabledForeground CONSTANT)
    Q_PROPERTY(double iconButtonMinSize MEMBER iconButtonMinSize CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle buttonText MEMBER buttonText CONSTANT)
    Q_PROPERTY(QColor textButtonForeground MEMBER textButtonForeground CONSTANT)
    Q_PROPERTY(double textButtonMinWidth MEMBER textButtonMinWidth CONSTANT)
    Q_PROPERTY(double textButtonPaddingHorizontal MEMBER textButtonPaddingHorizontal CONSTANT)
    Q_PROPERTY(double textButtonPaddingVertical MEMBER textButtonPaddingVertical CONSTANT)
    Q_PROPERTY(QColor filledButtonBackground MEMBER filledButtonBackground CONSTANT)
    Q_PROPERTY(QColor filledButtonForeground MEMBER filledButtonForeground CONSTANT)
    Q_PROPERTY(QColor filledButtonDisabledBackground MEMBER filledButtonDisabledBackground CONSTANT)
    Q_PROPERTY(QColor filledButtonDisabledForeground MEMBER filledButtonDisabledForeground CONSTANT)
    Q_PROPERTY(double filledButtonMinWidth MEMBER filledButtonMinWidth CONSTANT)
    Q_PROPERTY(double filledButtonPaddingHorizontal MEMBER filledButtonPaddingHorizontal CONSTANT)
    Q_PROPERTY(double filledButtonPaddingVertical MEMBER filledButtonPaddingVertical CONSTANT)
    Q_PROPERTY(QColor elevatedButtonBackground MEMBER elevatedButtonBackground CONSTANT)
    Q_PROPERTY(QColor elevatedButtonForeground MEMBER elevatedButtonForeground CONSTANT)
    Q_PROPERTY(QColor outlinedButtonForeground MEMBER outlinedButtonForeground CONSTANT)
    Q_PROPERTY(QColor outlinedButtonBorder MEMBER outlinedButtonBorder CONSTANT)
    Q_PROPERTY(double outlinedButtonBorderWidth MEMBER outlinedButtonBorderWidth CONSTANT)
    Q_PROPERTY(double outlinedButtonPaddingHorizontal MEMBER outlinedButtonPaddingHorizontal CONSTANT)
    Q_PROPERTY(double outlinedButtonPaddingVertical MEMBER outlinedButtonPaddingVertical CONSTANT)
    Q_PROPERTY(QColor switchThumbSelected MEMBER switchThumbSelected CONSTANT)
    Q_PROPERTY(QColor switchThumbUnselected MEMBER switchThumbUnselected CONSTANT)
    Q_PROPERTY(QColor switchTrackSelected MEMBER switchTrackSelected CONSTANT)
    Q_PROPERTY(QColor switchTrackUnselected MEMBER switchTrackUnselected CONSTANT)
    Q_PROPERTY(QColor checkboxFill MEMBER checkboxFill CONSTANT)
    Q_PROPERTY(QColor checkboxCheck MEMBER checkboxCheck CONSTANT)
    Q_PROPERTY(QColor checkboxBorder MEMBER checkboxBorder CONSTANT)
    Q_PROPERTY(double checkboxBorderWidth MEMBER checkboxBorderWidth CONSTANT)
    Q_PROPERTY(QColor radioSelected MEMBER radioSelected CONSTANT)
    Q_PROPERTY(QColor radioUnselected MEMBER radioUnselected CONSTANT)
    Q_PROPERTY(QColor chipBackground MEMBER chipBackground CONSTANT)
    Q_PROPERTY(QColor chipDisabled MEMBER chipDisabled CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle chipLabel MEMBER chipLabel CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle chipSelectedLabel MEMBER chipSelectedLabel CONSTANT)
    Q_PROPERTY(QColor chipSelectedColor MEMBER chipSelectedColor CONSTANT)
    Q_PROPERTY(double chipPaddingHorizontal MEMBER chipPaddingHorizontal CONSTANT)
    Q_PROPERTY(double chipPaddingVertical MEMBER chipPaddingVertical CONSTANT)
    Q_PROPERTY(double chipRadius MEMBER chipRadius CONSTANT)
    Q_PROPERTY(QColor snackBarBackground MEMBER snackBarBackground CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle snackBarContent MEMBER snackBarContent CONSTANT)
    Q_PROPERTY(QColor snackBarAction MEMBER snackBarAction CONSTANT)
    Q_PROPERTY(double snackBarRadius MEMBER snackBarRadius CONSTANT)
    Q_PROPERTY(QColor dialogBackground MEMBER dialogBackground CONSTANT)
    Q_PROPERTY(QColor dialogShadow MEMBER dialogShadow CONSTANT)
    Q_PROPERTY(double dialogRadius MEMBER dialogRadius CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle dialogTitle MEMBER dialogTitle CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle dialogContent MEMBER dialogContent CONSTANT)
    Q_PROPERTY(QColor popupMenuColor MEMBER popupMenuColor CONSTANT)
    Q_PROPERTY(double popupMenuRadius MEMBER popupMenuRadius CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle popupMenuText MEMBER popupMenuText CONSTANT)
    Q_PROPERTY(QColor tooltipBackground MEMBER tooltipBackground CONSTANT)
    Q_PROPERTY(double tooltipRadius MEMBER tooltipRadius CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle tooltipText MEMBER tooltipText CONSTANT)
    Q_PROPERTY(QColor progressColor MEMBER progressColor CONSTANT)
    Q_PROPERTY(QColor progressTrack MEMBER progressTrack CONSTANT)
    Q_PROPERTY(QColor inputFill MEMBER inputFill CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle inputLabel MEMBER inputLabel CONSTANT)
    Q_PROPERTY(vesk::TolvaneTextStyle inputHelper MEMBER inputHelper CONSTANT)
    Q_PROPERTY(QColor inputIconColor MEMBER inputIconColor CONSTANT)
    Q_PROPERTY(double inputPaddingHorizontal MEMBER inputPaddingHorizontal CONSTANT)
    Q_PROPERTY(double inputPaddingVertical MEMBER inputPaddingVertical CONSTANT)
    Q_PROPERTY(double inputRadius MEMBER inputRadius CONSTANT)
    Q_PROPERTY(QColor inputFocusBorder MEMBER inputFocusBorder CONSTANT)
    Q_PROPERTY(double inputFocusBorderWidth MEMBER inputFocusBorderWidth CONSTANT)

public:
    static constexpr quint32 kAccent = 0xFF5262F5;

    bool dark = false;
    bool desktop = false;
    double scale = 0;
    double controlHeight = 0;
    double buttonRadius = 0;
    QColor accent;
    TolvanePalette palette;
    TolvaneTextStyle bodyLarge;
    TolvaneTextStyle bodyMedium;
    TolvaneTextStyle bodySmall;
    TolvaneTextStyle labelLarge;
    TolvaneTextStyle titleLarge;
    TolvaneTextStyle titleMedium;
    QColor scaffoldBackground;
    QColor canvasColor;
    QColor cardColor;
    QColor dividerColor;
    QColor disabledColor;
    QColor hoverColor;
    QColor highlightColor;
    QColor focusColor;
    QString pageTransition;
    QColor appBarForeground;
    TolvaneTextStyle appBarTitle;
    QColor navigationBarBackground;
    QColor navigationBarIndicator;
    QColor bottomNavigationBackground;
    QColor bottomNavigationSelected;
    QColor bottomNavigationUnselected;
    QColor sheetBackground;
    QColor sheetModalBackground;
    double sheetTopRadius = 0;
    QColor sheetHandleColor;
    double sheetHandleWidth = 0;
    double sheetHandleHeight = 0;
    double sheetMaxWidth = 0;
    double cardRadius = 0;
    double dividerThickness = 0;
    QColor listTileColor;
    double listTilePaddingHorizontal = 0;
    double listTilePaddingVertical = 0;
    double listTileMinLeadingWidth = 0;
    double listTileMinHeight = 0;
    double iconSize = 0;
    QColor iconColor;
    QColor iconButtonForeground;
    QColor iconButtonDisabledForeground;
    double iconButtonMinSize = 0;
    TolvaneTextStyle buttonText;
    QColor textButtonForeground;
    double textButtonMinWidth = 0;
    double textButtonPaddingHorizontal = 0;
    double textButtonPaddingVertical = 0;
    QColor filledButtonBackground;
    QColor filledButtonForeground;
    QColor filledButtonDisabledBackground;
    QColor filledButtonDisabledForeground;
    double filledButtonMinWidth = 0;
    double filledButtonPaddingHorizontal = 0;
    double filledButtonPaddingVertical = 0;
    QColor elevatedButtonBackground;
    QColor elevatedButtonForeground;
    QColor outlinedButtonForeground;
    QColor outlinedButtonBorder;
    double outlinedButtonBorderWidth = 0;
    double outlinedButtonPaddingHorizontal = 0;
    double outlinedButtonPaddingVertical = 0;
    QColor switchThumbSelected;
    QColor switchThumbUnselected;
    QColor switchTrackSelected;
    QColor switchTrackUnselected;
    QColor checkboxFill;
    QColor checkboxCheck;
    QColor checkboxBorder;
    double checkboxBorderWidth = 0;
    QColor radioSelected;
    QColor radioUnselected;
    QColor chipBackground;
    QColor chipDisabled;
    TolvaneTextStyle chipLabel;
    TolvaneTextStyle chipSelectedLabel;
    QColor chipSelectedColor;
    double chipPaddingHorizontal = 0;
    double chipPaddingVertical = 0;
    double chipRadius = 0;
    QColor snackBarBackground;
    TolvaneTextStyle snackBarContent;
    QColor snackBarAction;
    double snackBarRadius = 0;
    QColor dialogBackground;
    QColor dialogShadow;
    double dialogRadius = 0;
    TolvaneTextStyle dialogTitle;
    TolvaneTextStyle dialogContent;
    QColor popupMenuColor;
    double popupMenuRadius = 0;
    TolvaneTextStyle popupMenuText;
    QColor tooltipBackground;
    double tooltipRadius = 0;
    TolvaneTextStyle tooltipText;
    QColor progressColor;
    QColor progressTrack;
    QColor inputFill;
    TolvaneTextStyle inputLabel;
    TolvaneTextStyle inputHelper;
    QColor inputIconColor;
    double inputPaddingHorizontal = 0;
    double inputPaddingVertical = 0;
    double inputRadius = 0;
    QColor inputFocusBorder;
    double inputFocusBorderWidth = 0;
    // The palette registered with this theme; a theme without one reads
    // the palette of its brightness (TolvaneTheme::paletteOf).
    std::optional<TolvanePalette> paletteExtension;

    // scale is clamped to 0.94..1.18; text sizes go through textScaler (no
    // scaling when null).
    [[nodiscard]] static TolvaneThemeData build(Brightness brightness, bool desktop, double scale,
                                                const TextScaler* textScaler = nullptr);

    [[nodiscard]] Brightness brightness() const { return dark ? Brightness::Dark : Brightness::Light; }
};

} // namespace vesk
