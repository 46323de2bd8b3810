#include "shared/services/ui_services.h"

#include "core/util/async/async_runtime.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/async/quick/quick_frame_clock.h"
#include "shared/lifecycle/lifecycle_service.h"
#include "shared/services/next_turn_frame_clock.h"
#include "shared/services/preference_values.h"
#include "shared/theme/desktop_appearance_portal.h"
#include "shared/theme/platform_brightness.h"
#include "shared/theme/tolvane_theme.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace vesk {

UiServices::UiServices(QObject* parent)
    : QObject(parent), m_theme(new TolvaneTheme(paletteBrightness(), this)), m_lifecycle(new LifecycleService(this))
{
    // The palette's lightness until the desktop portal answers.
    auto* portal = new DesktopAppearancePortal(this);
    connect(portal, &DesktopAppearancePortal::preferenceChanged, this, [this, portal] {
        m_theme->setPlatformBrightness(portal->preference().value_or(paletteBrightness()));
    });
    portal->start();
}

UiServices::~UiServices() = default;

UiServices* UiServices::create(QQmlEngine* engine, QJSEngine*)
{
    UiServices* services = forEngine(engine);
    QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

UiServices* UiServices::forEngine(QQmlEngine* engine)
{
    if (!engine) {
        return nullptr;
    }
    if (auto* existing = engine->findChild<UiServices*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new UiServices(engine);
}

UiServices* UiServices::of(const QObject* object)
{
    return forEngine(qmlEngine(object));
}

void UiServices::attachWindow(QQuickWindow* window)
{
    m_windowFrameClock = window ? std::make_unique<QuickFrameClock>(window) : nullptr;
    m_lifecycle->attach(window);
}

void UiServices::attachWindowObject(QObject* window)
{
    attachWindow(qobject_cast<QQuickWindow*>(window));
}

AsyncRuntime& UiServices::asyncRuntime()
{
    if (m_runtime) {
        return *m_runtime;
    }
    if (!m_ownRuntime) {
        m_ownRuntime = std::make_unique<AsyncRuntime>();
    }
    return *m_ownRuntime;
}

TimerSource& UiServices::timers()
{
    if (m_timers) {
        return *m_timers;
    }
    if (!m_ownTimers) {
        m_ownTimers = std::make_unique<QtTimerSource>();
    }
    return *m_ownTimers;
}

FrameClock& UiServices::frameClock()
{
    if (m_frameClock) {
        return *m_frameClock;
    }
    if (m_windowFrameClock) {
        return *m_windowFrameClock;
    }
    if (!m_ownFrameClock) {
        m_ownFrameClock = std::make_unique<NextTurnFrameClock>();
    }
    return *m_ownFrameClock;
}

PreferenceValues& UiServices::preferences()
{
    if (m_preferences) {
        return *m_preferences;
    }
    if (!m_ownPreferences) {
        m_ownPreferences = std::make_unique<InMemoryPreferenceValues>();
    }
    return *m_ownPreferences;
}

} // namespace vesk
