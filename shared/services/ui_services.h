#pragma once

#include "shared/lifecycle/lifecycle_service.h"
#include "shared/snack/error_wording.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

namespace vesk {

class AppMediaCache;
class AsyncRuntime;
class FrameClock;
class PreferenceValues;
class TimerSource;
class TolvaneTheme;

// What the shared chrome and every screen's view state need from the
// process, held once per QML engine (a child of it): the theme, the life
// cycle, timers, "after the next frame", the preferences and where
// fire-and-forget work reports its errors. View states made by QML find it
// through their engine; those made in C++ are handed it. Defaults serve
// until the entry point or a test installs its own.
class UiServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vesk::LifecycleService* lifecycle READ lifecyclePointer CONSTANT)

public:
    // Not default-constructible, so QML takes the engine's instance from create().
    explicit UiServices(QObject* parent);
    ~UiServices() override;

    static UiServices* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    // The engine's services, made on first use.
    [[nodiscard]] static UiServices* forEngine(QQmlEngine* engine);
    // The services of the engine that created object; null outside QML.
    [[nodiscard]] static UiServices* of(const QObject* object);

    // The window whose frames "after the next frame" waits for and whose
    // state the life cycle follows.
    void attachWindow(QQuickWindow* window);
    // The same from QML (a Window; anything else detaches).
    Q_INVOKABLE void attachWindowObject(QObject* window);

    [[nodiscard]] TolvaneTheme& theme() { return *m_theme; }
    [[nodiscard]] LifecycleService& lifecycle() { return *m_lifecycle; }
    [[nodiscard]] AsyncRuntime& asyncRuntime();
    [[nodiscard]] TimerSource& timers();
    [[nodiscard]] FrameClock& frameClock();
    [[nodiscard]] PreferenceValues& preferences();

    // Installed services stay the caller's and must outlive their use;
    // null restores the default.
    void setAsyncRuntime(AsyncRuntime* runtime) { m_runtime = runtime; }
    void setTimerSource(TimerSource* timers) { m_timers = timers; }
    void setFrameClock(FrameClock* clock) { m_frameClock = clock; }
    void setPreferences(PreferenceValues* preferences) { m_preferences = preferences; }
    // The public media cache the image views load through; none until the
    // entry point installs it (the views then show their error view).
    void setMediaCache(AppMediaCache* cache) { m_mediaCache = cache; }
    [[nodiscard]] AppMediaCache* mediaCache() const { return m_mediaCache; }
    // The wording of error snack bars (navigators made later take it).
    void setErrorWording(ErrorWording wording) { m_errorWording = std::move(wording); }
    [[nodiscard]] const ErrorWording& errorWording() const { return m_errorWording; }

private:
    [[nodiscard]] LifecycleService* lifecyclePointer() { return m_lifecycle; }

    TolvaneTheme* m_theme;
    LifecycleService* m_lifecycle;
    std::unique_ptr<AsyncRuntime> m_ownRuntime;
    std::unique_ptr<TimerSource> m_ownTimers;
    std::unique_ptr<FrameClock> m_ownFrameClock;
    std::unique_ptr<FrameClock> m_windowFrameClock;
    std::unique_ptr<PreferenceValues> m_ownPreferences;
    AsyncRuntime* m_runtime = nullptr;
    TimerSource* m_timers = nullptr;
    FrameClock* m_frameClock = nullptr;
    PreferenceValues* m_preferences = nullptr;
    AppMediaCache* m_mediaCache = nullptr;
    ErrorWording m_errorWording;
};

} // namespace vesk
