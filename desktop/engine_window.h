#pragma once

#include "desktop/engine_project.h"
#include "engine/vesk_app_host.h"

#include <QString>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace vesk {

class HostChannels;
class VeskEngine;

// The main window and what lives as long as it does: the engine, the QML
// engine, the plugin components and the five channels, and app's root in the
// window. The window manager owns the title bar (its theme included).
class EngineWindow {
public:
    static constexpr int kX = 10;
    static constexpr int kY = 10;
    static constexpr int kWidth = 1320;
    static constexpr int kHeight = 820;
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 640;

    explicit EngineWindow(EngineProject project);
    ~EngineWindow();
    EngineWindow(const EngineWindow&) = delete;
    EngineWindow& operator=(const EngineWindow&) = delete;

    // Builds everything with the window hidden, starts app in it and shows
    // the window. False (see errorString) when app's library, its entry or
    // its root fails to load.
    [[nodiscard]] bool create();
    // Channels first (video editor, voice recorder, app info, media export,
    // theme), then the window with app's root, the QML engine, the engine.
    void destroy();

    [[nodiscard]] const QString& errorString() const noexcept { return error_; }
    [[nodiscard]] QQuickWindow* window() const noexcept { return window_.get(); }
    [[nodiscard]] VeskEngine* engine() const noexcept { return engine_.get(); }
    // What app was started with; it may keep the pointer while the window lives.
    [[nodiscard]] const VeskAppHost& appHost() const noexcept { return host_; }

private:
    [[nodiscard]] bool startApp();

    EngineProject project_;
    std::unique_ptr<VeskEngine> engine_;
    std::unique_ptr<QQmlEngine> qmlEngine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<HostChannels> channels_;
    VeskAppHost host_;
    QString error_;
};

} // namespace vesk
