#pragma once

#include "core/state/app_appearance_preferences.h"

#include <QObject>

#include <memory>

class QQmlEngine;

namespace vesk {

class AppErrorHooks;
class AsyncRuntime;
class LocalReleaseDiagnostics;
class MediaPlaybackPriority;
class MediaRuntime;
class PreferencesStore;
class QtTimerSource;
class TolvaneAppState;
class VideoPlayers;
class WindowsSystemProxy;
struct VeskAppHost;

// What the application keeps for the life of the process, made once by the
// start-up sequence and owned by the QML engine: the async runtime with the
// error hooks, the local diagnostics, the system proxy, the preferences
// store, the one media playback priority and the root state.
class ApplicationRuntime : public QObject {
    Q_OBJECT

public:
    explicit ApplicationRuntime(QQmlEngine* engine);
    ~ApplicationRuntime() override;

    // The start-up sequence up to and including the root state (null when it
    // could not be made); the caller loads the root's QML next. A failure
    // before the root propagates: the root then never starts.
    TolvaneAppState* start(const VeskAppHost& host);

    // A failure that ended the start-up before the root: counted as
    // "uncaught" (through the zone hook once it exists) and written at once,
    // since the program ends next. Best effort; never throws.
    void countStartupFailure(std::exception_ptr failure) noexcept;

    [[nodiscard]] AppErrorHooks* hooks() const { return m_hooks; }
    [[nodiscard]] AsyncRuntime& asyncRuntime() const { return *m_runtime; }
    // The process's one priority of foreground media over background
    // downloads: every API client and media part is given this instance.
    [[nodiscard]] const std::shared_ptr<MediaPlaybackPriority>& mediaPlaybackPriority() const
    {
        return m_mediaPlaybackPriority;
    }
    [[nodiscard]] TolvaneAppState* root() const { return m_root; }
    // The media pipeline's process-wide parts (caches, download gate); made
    // with the root.
    [[nodiscard]] const std::shared_ptr<MediaRuntime>& mediaRuntime() const { return m_mediaRuntime; }

private:
    void installHooks(const VeskAppHost& host);
    void installSystemProxy(const VeskAppHost& host);
    void installVideoPlayers(const VeskAppHost& host);
    [[nodiscard]] AppAppearancePreferences readPreferencesAndAppearance();
    // Repairs a zero-filled file and opens the store, once; may throw.
    [[nodiscard]] std::shared_ptr<PreferencesStore> openPreferences();
    TolvaneAppState* startRoot(const VeskAppHost& host, const AppAppearancePreferences& appearance);

    std::unique_ptr<AsyncRuntime> m_runtime;
    std::shared_ptr<QtTimerSource> m_timers;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<LocalReleaseDiagnostics> m_diagnostics;
    std::shared_ptr<WindowsSystemProxy> m_proxy;
    std::shared_ptr<MediaPlaybackPriority> m_mediaPlaybackPriority;
    std::shared_ptr<VideoPlayers> m_videoPlayers;
    std::shared_ptr<MediaRuntime> m_mediaRuntime;
    AppErrorHooks* m_hooks = nullptr;
    TolvaneAppState* m_root = nullptr;
};

} // namespace vesk
