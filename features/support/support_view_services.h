#pragma once

#include "core/links/tolvane_link_launcher.h"
#include "core/picked_files/picked_file_road.h"

#include <QPointer>

#include <memory>

class QObject;

namespace vesk {

class AppState;
class FileOpenDialog;
class LifecycleService;
class TimerSource;
class UiHost;

// What a support view state reaches outside itself: handed in from C++
// (tests), else found through the QML engine that made the view (its
// state scope, services and enclosing navigator).
class SupportViewServices {
public:
    SupportViewServices();
    ~SupportViewServices();
    SupportViewServices(const SupportViewServices&) = delete;
    SupportViewServices& operator=(const SupportViewServices&) = delete;

    void setAppState(AppState* state);
    void setNavigatorObject(QObject* navigator) { m_navigatorObject = navigator; }
    [[nodiscard]] QObject* navigatorObject() const { return m_navigatorObject; }
    void setUiHost(UiHost* host) { m_host = host; }
    void setFileDialog(FileOpenDialog* dialog) { m_dialog = dialog; }
    void setTimerSource(TimerSource* timers) { m_timers = timers; }
    void setLifecycle(LifecycleService* lifecycle) { m_lifecycle = lifecycle; }
    void setUrlOpener(TolvaneLinkLauncher::UrlOpener opener) { m_opener = std::move(opener); }
    void setPickedFileSettings(PickedFileSettings settings) { m_pickedFiles = std::move(settings); }

    [[nodiscard]] AppState* appState(const QObject* view) const;
    // Null outside any navigator.
    [[nodiscard]] UiHost* host(const QObject* view) const;
    [[nodiscard]] FileOpenDialog& fileDialog(const QObject* view);
    [[nodiscard]] TimerSource& timers(const QObject* view);
    // Null for a view outside QML without one handed in.
    [[nodiscard]] LifecycleService* lifecycle(const QObject* view) const;
    [[nodiscard]] const TolvaneLinkLauncher::UrlOpener& urlOpener() const { return m_opener; }
    [[nodiscard]] const PickedFileSettings& pickedFileSettings() const { return m_pickedFiles; }

private:
    QPointer<AppState> m_state;
    QPointer<QObject> m_navigatorObject;
    UiHost* m_host = nullptr;
    FileOpenDialog* m_dialog = nullptr;
    TimerSource* m_timers = nullptr;
    LifecycleService* m_lifecycle = nullptr;
    TolvaneLinkLauncher::UrlOpener m_opener;
    PickedFileSettings m_pickedFiles;
    std::unique_ptr<FileOpenDialog> m_ownDialog;
    std::unique_ptr<TimerSource> m_ownTimers;
};

} // namespace vesk
