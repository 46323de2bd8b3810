#include "shared/layout/accessible_text_scaler.h"
#include "shared/theme/brightness.h"
#include "shared/theme/desktop_appearance_portal.h"
#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_theme.h"
#include "shared/theme/tolvane_theme_data.h"

#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct PaletteRow {
    const char* field;
    QColor (TolvanePalette::*get)() const;
    quint32 dark;
    quint32 light;
};

const PaletteRow kPaletteRows[] = {
    {"bg", &TolvanePalette::bg, 0xFF0F1012, 0xFFFFFFFF},
    {"surface", &TolvanePalette::surface, 0xFF191A1D, 0xFFFFFFFF},
    {"surfaceSoft", &TolvanePalette::surfaceSoft, 0xFF222327, 0xFFF7F8FA},
    {"glass", &TolvanePalette::glass, 0xFF191A1D, 0xFFFFFFFF},
    {"glassStrong", &TolvanePalette::glassStrong, 0xFF202125, 0xFFFFFFFF},
    {"glassLine", &TolvanePalette::glassLine, 0xFF2C2D31, 0xFFE7E8EC},
    {"ink", &TolvanePalette::ink, 0xFFF2F3F5, 0xFF19191A},
    {"muted", &TolvanePalette::muted, 0xFFA6ABB2, 0xFF6C7784},
    {"mutedSoft", &TolvanePalette::mutedSoft, 0xFF777C84, 0xFF99A2AD},
    {"line", &TolvanePalette::line, 0xFF2C2D31, 0xFFE6E8EB},
    {"shadow", &TolvanePalette::shadow, 0xFF000000, 0xFF001D3D},
};

TEST(TolvanePalette, BothPalettesCarryTheDesignValues)
{
    const TolvanePalette dark = TolvaneTheme::paletteFor(Brightness::Dark);
    const TolvanePalette light = TolvaneTheme::paletteFor(Brightness::Light);
    for (const PaletteRow& row : kPaletteRows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ((dark.*row.get)().rgba(), row.dark);
        EXPECT_EQ((light.*row.get)().rgba(), row.light);
    }
}

TEST(TolvanePalette, TheLightPaletteInUseIsTheBaseWithAWhiteBackground)
{
    const TolvanePalette base = TolvanePalette::lightBase();
    const TolvanePalette& inUse = TolvaneTheme::windowsLightPalette();
    EXPECT_EQ(base.bg().rgba(), 0xFFF2F3F7u);
    EXPECT_EQ(inUse.bg().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(inUse, base.copyWith({.bg = argb(0xFFFFFFFF)}));
    EXPECT_EQ(&TolvaneTheme::windowsLightPalette(), &inUse); // made once
    EXPECT_FALSE(inUse.isDark());
    EXPECT_FALSE(base.isDark());
    EXPECT_TRUE(TolvanePalette::dark().isDark());
}

TEST(TolvanePalette, CopyWithReplacesOnlyTheGivenFields)
{
    const TolvanePalette dark = TolvanePalette::dark();
    const TolvanePalette changed = dark.copyWith({.ink = argb(0xFF123456), .shadow = argb(0xFF654321)});
    EXPECT_EQ(changed.ink().rgba(), 0xFF123456u);
    EXPECT_EQ(changed.shadow().rgba(), 0xFF654321u);
    EXPECT_EQ(changed.copyWith({.ink = dark.ink(), .shadow = dark.shadow()}), dark);
    EXPECT_EQ(dark.copyWith({}), dark);
}

TEST(TolvanePalette, LerpWithoutAnotherPaletteIsThePaletteItself)
{
    const TolvanePalette dark = TolvanePalette::dark();
    EXPECT_EQ(dark.lerp(nullptr, 0.5), dark);
}

TEST(TolvanePalette, LerpEndsAtBothPalettesAndMixesEveryChannelBetween)
{
    const TolvanePalette dark = TolvanePalette::dark();
    const TolvanePalette light = TolvaneTheme::windowsLightPalette();
    EXPECT_EQ(dark.lerp(&light, 0), dark);
    EXPECT_EQ(dark.lerp(&light, 1), light);
    const TolvanePalette half = dark.lerp(&light, 0.5);
    // bg: 0x0F → 0xFF is 135 at one half (127.5 rounds up), 0x10 → 0xFF 135.5 → 136.
    EXPECT_EQ(half.bg(), QColor(135, 136, 137, 255));
    // shadow: 0x000000 → 0x001D3D.
    EXPECT_EQ(half.shadow(), QColor(0, 15, 31, 255));
    EXPECT_EQ(lerpColor(QColor(0, 0, 0, 0), QColor(255, 255, 255, 255), 2.0), QColor(255, 255, 255, 255));
}

TEST(TolvaneTheme, AThemeWithoutAPaletteExtensionGetsThePaletteOfItsBrightness)
{
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        TolvaneThemeData theme = TolvaneThemeData::build(brightness, true, 1.0);
        EXPECT_EQ(TolvaneTheme::paletteOf(theme), TolvaneTheme::paletteFor(brightness));
        const TolvanePalette odd = TolvanePalette::dark().copyWith({.ink = argb(0xFF00FF00)});
        theme.paletteExtension = odd;
        EXPECT_EQ(TolvaneTheme::paletteOf(theme), odd);
        theme.paletteExtension.reset();
        EXPECT_EQ(TolvaneTheme::paletteOf(theme), TolvaneTheme::paletteFor(brightness));
    }
}

TEST(TolvaneThemeData, TheScaleIsClampedAndDrivesControlHeightAndRadius)
{
    struct Row {
        double scale;
        bool desktop;
        double s;
        double height;
        double radius;
    };
    const Row rows[] = {
        {0.5, true, 0.94, 47, 13.16},  {2.0, true, 1.18, 58, 16.52}, {0.94, true, 0.94, 47, 13.16},
        {1.12, true, 1.12, 56, 15.68}, {1.0, false, 1.0, 48, 14},    {0.94, false, 0.94, 46, 13.16},
        {1.18, false, 1.18, 56.64, 16.52},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scale << (row.desktop ? " desktop" : ""));
        const TolvaneThemeData theme = TolvaneThemeData::build(Brightness::Light, row.desktop, row.scale);
        EXPECT_DOUBLE_EQ(theme.scale, row.s);
        EXPECT_NEAR(theme.controlHeight, row.height, 1e-9);
        EXPECT_NEAR(theme.buttonRadius, row.radius, 1e-9);
        EXPECT_NEAR(theme.filledButtonMinWidth, 56 * row.s, 1e-9);
    }
}

TEST(TolvaneThemeData, TheSnackBarRadiusFollowsTheScaleWithoutTheButtonClamp)
{
    const TolvaneThemeData small = TolvaneThemeData::build(Brightness::Dark, true, 0.94);
    EXPECT_NEAR(small.snackBarRadius, 13.16, 1e-9);
    const TolvaneThemeData large = TolvaneThemeData::build(Brightness::Dark, true, 1.18);
    EXPECT_NEAR(large.snackBarRadius, 16.52, 1e-9);
    EXPECT_NEAR(large.buttonRadius, 16.52, 1e-9);
}

TEST(TolvaneThemeData, ColoursDifferByBrightnessAsTheComponentTableSays)
{
    const TolvaneThemeData dark = TolvaneThemeData::build(Brightness::Dark, true, 1.0);
    const TolvaneThemeData light = TolvaneThemeData::build(Brightness::Light, true, 1.0);
    struct Row {
        const char* what;
        QColor TolvaneThemeData::*field;
        quint32 dark;
        quint32 light;
    };
    const Row rows[] = {
        {"text button", &TolvaneThemeData::textButtonForeground, 0xFFA69FFF, 0xFF5262F5},
        {"selected chip", &TolvaneThemeData::chipSelectedColor, 0xFF302A66, 0xFFEDEBFF},
        {"snack-bar action", &TolvaneThemeData::snackBarAction, 0xFFA69FFF, 0xFFCFCBFF},
        {"snack-bar background", &TolvaneThemeData::snackBarBackground, 0xFF222327, 0xFF19191A},
        {"tooltip background", &TolvaneThemeData::tooltipBackground, 0xFFF4F7FB, 0xFF111318},
        {"filled button", &TolvaneThemeData::filledButtonBackground, 0xFF5262F5, 0xFF5262F5},
        {"filled button disabled", &TolvaneThemeData::filledButtonDisabledBackground, 0xFF2C2D31, 0xFFE6E8EB},
        {"scaffold", &TolvaneThemeData::scaffoldBackground, 0xFF0F1012, 0xFFFFFFFF},
        {"navigation bar", &TolvaneThemeData::navigationBarBackground, 0xFF202125, 0xFFFFFFFF},
        {"input fill", &TolvaneThemeData::inputFill, 0xFF222327, 0xFFF7F8FA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ((dark.*row.field).rgba(), row.dark);
        EXPECT_EQ((light.*row.field).rgba(), row.light);
    }
    EXPECT_EQ(dark.snackBarContent.color.rgba(), 0xFFF2F3F5u);
    EXPECT_EQ(light.snackBarContent.color.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.tooltipText.color.rgba(), 0xFF111318u);
    EXPECT_EQ(dark.dialogShadow.alpha(), 140); // 0.55
    EXPECT_EQ(light.dialogShadow.alpha(), 46); // 0.18
    EXPECT_EQ(dark.disabledColor.alpha(), 158); // 0.62
    EXPECT_EQ(dark.hoverColor, withAlpha(dark.palette.ink(), 0.06));
    EXPECT_EQ(dark.sheetMaxWidth, 720);
    EXPECT_EQ(TolvaneThemeData::build(Brightness::Dark, false, 1.0).sheetMaxWidth, 0);
    EXPECT_EQ(dark.pageTransition, QStringLiteral("fadeUpwards"));
}

TEST(TolvaneThemeData, TextStylesFollowTheTextThemeAndTheTextScaler)
{
    const TolvaneThemeData plain = TolvaneThemeData::build(Brightness::Light, true, 1.0);
    EXPECT_EQ(plain.bodyLarge.pixelSize, 17);
    EXPECT_EQ(plain.bodyLarge.weight, 400);
    EXPECT_DOUBLE_EQ(plain.bodyLarge.lineHeight, 1.3);
    EXPECT_EQ(plain.bodySmall.color, plain.palette.muted());
    EXPECT_EQ(plain.titleLarge.weight, 700);
    EXPECT_DOUBLE_EQ(plain.titleLarge.letterSpacing, -0.3);
    EXPECT_EQ(plain.labelLarge.pixelSize, 15);
    EXPECT_EQ(plain.labelLarge.lineHeight, 0);

    const auto large = tolvaneAccessibleTextScaler(std::make_shared<LinearTextScaler>(1.0), true);
    const TolvaneThemeData scaled = TolvaneThemeData::build(Brightness::Light, true, 1.0, large.get());
    EXPECT_DOUBLE_EQ(scaled.bodyLarge.fontSize, 17);
    EXPECT_DOUBLE_EQ(scaled.bodyLarge.pixelSize, 17 * 1.15);
    EXPECT_DOUBLE_EQ(scaled.bodyLarge.lineHeightPixels, 17 * 1.15 * 1.3);
}

TEST(TolvaneTheme, TheActiveBrightnessDecidesTheColourGettersAndTheData)
{
    TolvaneTheme theme(Brightness::Light);
    QSignalSpy changed(&theme, &TolvaneTheme::changed);
    EXPECT_EQ(theme.bg().rgba(), 0xFFFFFFFFu);
    theme.setActiveBrightness(Brightness::Dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(theme.bg().rgba(), 0xFF0F1012u);
    EXPECT_EQ(theme.ink().rgba(), 0xFFF2F3F5u);
    EXPECT_TRUE(theme.data().dark);
    EXPECT_EQ(theme.palette(), TolvanePalette::dark());
    theme.setDark(true);
    EXPECT_EQ(changed.count(), 1); // no change, no notification
}

TEST(TolvaneTheme, TheWindowWidthScalesTheThemeAndDecidesTheDesktopLayout)
{
    TolvaneTheme theme(Brightness::Light);
    theme.setWindowWidth(1320);
    EXPECT_DOUBLE_EQ(theme.data().scale, 1.12);
    EXPECT_DOUBLE_EQ(theme.data().controlHeight, 56);
    EXPECT_TRUE(theme.desktopLayout());
    theme.setWindowWidth(839.9);
    EXPECT_FALSE(theme.desktopLayout());
    EXPECT_DOUBLE_EQ(theme.metrics().scaleFactor(), 1.14); // the wide tablet band
    EXPECT_DOUBLE_EQ(theme.data().scale, 1.14);
    theme.setWindowWidth(300);
    EXPECT_DOUBLE_EQ(theme.data().scale, 0.94);
}

TEST(TolvaneTheme, LargeTextAndReducedMotionReachTheData)
{
    TolvaneTheme theme(Brightness::Dark);
    EXPECT_TRUE(theme.animationsEnabled());
    theme.setReduceMotion(true);
    EXPECT_FALSE(theme.animationsEnabled());
    theme.setReduceMotion(false);
    theme.setPlatformDisablesAnimations(true);
    EXPECT_FALSE(theme.animationsEnabled());
    EXPECT_DOUBLE_EQ(theme.data().bodyMedium.pixelSize, 16);
    theme.setLargeText(true);
    EXPECT_DOUBLE_EQ(theme.data().bodyMedium.pixelSize, 16 * 1.15);
    theme.setPlatformTextScale(1.3);
    EXPECT_DOUBLE_EQ(theme.data().bodyMedium.pixelSize, 16 * 1.3);
}

TEST(Brightness, IsEstimatedFromRelativeLuminance)
{
    EXPECT_EQ(estimateBrightness(argb(0xFFFFFFFF)), Brightness::Light);
    EXPECT_EQ(estimateBrightness(argb(0xFF000000)), Brightness::Dark);
    EXPECT_EQ(estimateBrightness(argb(0xFF5262F5)), Brightness::Dark);
    EXPECT_EQ(estimateBrightness(argb(0xFFF2F3F7)), Brightness::Light);
    EXPECT_EQ(estimateBrightness(argb(0xFFA0A0A0)), Brightness::Light);
    EXPECT_EQ(estimateBrightness(argb(0xFF808080)), Brightness::Dark);
    EXPECT_EQ(estimateBrightness(argb(0xFF404040)), Brightness::Dark);
}

TEST(DesktopAppearancePortal, ReadsTheColorSchemeValues)
{
    using P = DesktopAppearancePortal;
    EXPECT_EQ(P::brightnessFromColorScheme(QVariant::fromValue(1u)), Brightness::Dark);
    EXPECT_EQ(P::brightnessFromColorScheme(QVariant::fromValue(2u)), Brightness::Light);
    EXPECT_EQ(P::brightnessFromColorScheme(QVariant::fromValue(0u)), std::nullopt);
    EXPECT_EQ(P::brightnessFromColorScheme(QVariant::fromValue(7u)), std::nullopt);
    EXPECT_EQ(P::brightnessFromColorScheme(QVariant(QStringLiteral("dark"))), std::nullopt);
    EXPECT_EQ(P::brightnessFromColorScheme(QVariant()), std::nullopt);
    // Older portals wrap the value once more.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))));
    EXPECT_EQ(P::brightnessFromColorScheme(wrapped), Brightness::Dark);
}

TEST(TolvaneTheme, FollowsThePlatformUntilTheRootDecides)
{
    TolvaneTheme theme(Brightness::Light);
    EXPECT_TRUE(theme.followsPlatform());
    theme.setPlatformBrightness(Brightness::Dark);
    EXPECT_TRUE(theme.dark());
    EXPECT_TRUE(theme.platformDark());
    // A fixed choice ("light"): the platform no longer moves the theme.
    theme.setFollowsPlatform(false);
    theme.setDark(false);
    theme.setPlatformBrightness(Brightness::Light);
    theme.setPlatformBrightness(Brightness::Dark);
    EXPECT_FALSE(theme.dark());
    // Back to "system": the platform's brightness at once.
    theme.setFollowsPlatform(true);
    EXPECT_TRUE(theme.dark());
}

} // namespace
} // namespace vesk
