#pragma once

#include "shared/layout/tolvane_adaptive_metrics.h"
#include "shared/theme/brightness.h"
#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_text_scale.h"
#include "shared/theme/tolvane_theme_data.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vesk {

class TextScaler;

// The theme in force for one QML engine: the root feeds it the brightness,
// the window width and the user's text and motion settings; every screen
// reads the palette, the scaled theme data and the adaptive metrics from
// it. One per engine, owned by UiServices, so each test starts afresh.
class TolvaneTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool platformDark READ platformDark NOTIFY changed)
    Q_PROPERTY(bool followsPlatform READ followsPlatform WRITE setFollowsPlatform NOTIFY changed)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(bool largeText READ largeText WRITE setLargeText NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(bool platformDisablesAnimations READ platformDisablesAnimations WRITE setPlatformDisablesAnimations
                   NOTIFY changed)
    Q_PROPERTY(double platformTextScale READ platformTextScale WRITE setPlatformTextScale NOTIFY changed)
    Q_PROPERTY(vesk::TolvanePalette palette READ palette NOTIFY changed)
    Q_PROPERTY(vesk::TolvaneThemeData data READ data NOTIFY changed)
    Q_PROPERTY(vesk::TolvaneAdaptiveMetrics metrics READ metrics NOTIFY changed)
    Q_PROPERTY(bool desktopLayout READ desktopLayout NOTIFY changed)
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled NOTIFY changed)
    Q_PROPERTY(vesk::TolvaneTextScale textScale READ textScale NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor bg READ bg NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceSoft READ surfaceSoft NOTIFY changed)
    Q_PROPERTY(QColor glass READ glass NOTIFY changed)
    Q_PROPERTY(QColor glassStrong READ glassStrong NOTIFY changed)
    Q_PROPERTY(QColor glassLine READ glassLine NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor mutedSoft READ mutedSoft NOTIFY changed)
    Q_PROPERTY(QColor line READ line NOTIFY changed)

public:
    // Not default-constructible, so QML takes the engine's instance from create().
    explicit TolvaneTheme(Brightness initial, QObject* parent = nullptr);
    ~TolvaneTheme() override;

    // The engine's instance (UiServices::forEngine(engine)->theme()).
    static TolvaneTheme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    [[nodiscard]] static TolvanePalette paletteFor(Brightness brightness);
    // The light palette in use: the base with a white page background.
    [[nodiscard]] static const TolvanePalette& windowsLightPalette();
    [[nodiscard]] static TolvanePalette paletteOf(const TolvaneThemeData& theme);
    [[nodiscard]] static TolvaneThemeData light(bool desktop);
    [[nodiscard]] static TolvaneThemeData dark(bool desktop);

    [[nodiscard]] Brightness activeBrightness() const { return m_dark ? Brightness::Dark : Brightness::Light; }
    void setActiveBrightness(Brightness brightness) { setDark(brightness == Brightness::Dark); }
    [[nodiscard]] TolvanePalette active() const { return paletteFor(activeBrightness()); }

    [[nodiscard]] bool dark() const { return m_dark; }
    void setDark(bool dark);
    // The desktop's own preference; while the theme follows the platform
    // (the "system" choice, and until the root decides) it is the active one.
    [[nodiscard]] bool platformDark() const { return m_platformDark; }
    void setPlatformBrightness(Brightness brightness);
    [[nodiscard]] bool followsPlatform() const { return m_followsPlatform; }
    void setFollowsPlatform(bool follows);
    [[nodiscard]] double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    [[nodiscard]] bool largeText() const { return m_largeText; }
    void setLargeText(bool largeText);
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    [[nodiscard]] bool platformDisablesAnimations() const { return m_platformDisablesAnimations; }
    void setPlatformDisablesAnimations(bool disables);
    [[nodiscard]] double platformTextScale() const { return m_platformTextScale; }
    void setPlatformTextScale(double scale);

    [[nodiscard]] TolvanePalette palette() const { return m_data.palette; }
    [[nodiscard]] const TolvaneThemeData& data() const { return m_data; }
    [[nodiscard]] TolvaneAdaptiveMetrics metrics() const { return m_metrics; }
    [[nodiscard]] bool desktopLayout() const { return useTolvaneDesktopLayout(m_windowWidth); }
    [[nodiscard]] bool animationsEnabled() const { return !m_reduceMotion && !m_platformDisablesAnimations; }
    [[nodiscard]] const TextScaler& textScaler() const { return *m_textScaler; }
    [[nodiscard]] TolvaneTextScale textScale() const { return TolvaneTextScale(m_textScaler); }

    [[nodiscard]] QColor accent() const { return argb(TolvaneThemeData::kAccent); }
    [[nodiscard]] QColor bg() const { return active().bg(); }
    [[nodiscard]] QColor surface() const { return active().surface(); }
    [[nodiscard]] QColor surfaceSoft() const { return active().surfaceSoft(); }
    [[nodiscard]] QColor glass() const { return active().glass(); }
    [[nodiscard]] QColor glassStrong() const { return active().glassStrong(); }
    [[nodiscard]] QColor glassLine() const { return active().glassLine(); }
    [[nodiscard]] QColor ink() const { return active().ink(); }
    [[nodiscard]] QColor muted() const { return active().muted(); }
    [[nodiscard]] QColor mutedSoft() const { return active().mutedSoft(); }
    [[nodiscard]] QColor line() const { return active().line(); }

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    bool m_dark = false;
    bool m_platformDark = false;
    bool m_followsPlatform = true;
    double m_windowWidth = 1320;
    bool m_largeText = false;
    bool m_reduceMotion = false;
    bool m_platformDisablesAnimations = false;
    double m_platformTextScale = 1.0;
    std::shared_ptr<const TextScaler> m_textScaler;
    TolvaneAdaptiveMetrics m_metrics;
    TolvaneThemeData m_data;
};

} // namespace vesk
