#include "shared/theme/tolvane_theme.h"

#include "shared/layout/accessible_text_scaler.h"
#include "shared/services/ui_services.h"

#include <QQmlEngine>

namespace vesk {

TolvaneTheme::TolvaneTheme(Brightness initial, QObject* parent)
    : QObject(parent), m_dark(initial == Brightness::Dark), m_platformDark(m_dark)
{
    rebuild();
}

TolvaneTheme::~TolvaneTheme() = default;

TolvaneTheme* TolvaneTheme::create(QQmlEngine* engine, QJSEngine*)
{
    TolvaneTheme* theme = &UiServices::forEngine(engine)->theme();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

TolvanePalette TolvaneTheme::paletteFor(Brightness brightness)
{
    return brightness == Brightness::Dark ? TolvanePalette::dark() : windowsLightPalette();
}

const TolvanePalette& TolvaneTheme::windowsLightPalette()
{
    // A constant, made on first use.
    static const TolvanePalette palette = TolvanePalette::lightBase().copyWith({.bg = argb(0xFFFFFFFF)});
    return palette;
}

TolvanePalette TolvaneTheme::paletteOf(const TolvaneThemeData& theme)
{
    return theme.paletteExtension ? *theme.paletteExtension : paletteFor(theme.brightness());
}

TolvaneThemeData TolvaneTheme::light(bool desktop)
{
    return TolvaneThemeData::build(Brightness::Light, desktop, 1.0);
}

TolvaneThemeData TolvaneTheme::dark(bool desktop)
{
    return TolvaneThemeData::build(Brightness::Dark, desktop, 1.0);
}

void TolvaneTheme::setDark(bool dark)
{
    if (m_dark != dark) {
        m_dark = dark;
        rebuild();
    }
}

void TolvaneTheme::setPlatformBrightness(Brightness brightness)
{
    const bool dark = brightness == Brightness::Dark;
    if (m_platformDark == dark) {
        return;
    }
    m_platformDark = dark;
    if (m_followsPlatform && m_dark != dark) {
        m_dark = dark;
        rebuild();
        return;
    }
    Q_EMIT changed();
}

void TolvaneTheme::setFollowsPlatform(bool follows)
{
    if (m_followsPlatform == follows) {
        return;
    }
    m_followsPlatform = follows;
    if (follows && m_dark != m_platformDark) {
        m_dark = m_platformDark;
        rebuild();
        return;
    }
    Q_EMIT changed();
}

void TolvaneTheme::setWindowWidth(double width)
{
    if (m_windowWidth != width) {
        m_windowWidth = width;
        rebuild();
    }
}

void TolvaneTheme::setLargeText(bool largeText)
{
    if (m_largeText != largeText) {
        m_largeText = largeText;
        rebuild();
    }
}

void TolvaneTheme::setReduceMotion(bool reduceMotion)
{
    if (m_reduceMotion != reduceMotion) {
        m_reduceMotion = reduceMotion;
        Q_EMIT changed();
    }
}

void TolvaneTheme::setPlatformDisablesAnimations(bool disables)
{
    if (m_platformDisablesAnimations != disables) {
        m_platformDisablesAnimations = disables;
        Q_EMIT changed();
    }
}

void TolvaneTheme::setPlatformTextScale(double scale)
{
    if (m_platformTextScale != scale) {
        m_platformTextScale = scale;
        rebuild();
    }
}

void TolvaneTheme::rebuild()
{
    // No platform scaling reported counts as none.
    const double platform = m_platformTextScale > 0 ? m_platformTextScale : 1.0;
    m_textScaler = tolvaneAccessibleTextScaler(std::make_shared<LinearTextScaler>(platform), m_largeText);
    m_metrics = TolvaneAdaptiveMetrics::fromWidth(m_windowWidth, true);
    m_data = TolvaneThemeData::build(activeBrightness(), true, m_metrics.scaleFactor(), m_textScaler.get());
    Q_EMIT changed();
}

} // namespace vesk
