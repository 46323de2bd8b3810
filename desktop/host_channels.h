#pragma once

#include "desktop/app_info_channel.h"

#include <memory>

class QWindow;

namespace vesk {

class AppInfoChannel;
class BinaryMessenger;
class MethodChannel;
class ThemeChannel;
class WindowThemeHint;

// The five method channels that vesk serves. Theme and app info have their
// handlers (the theme's hint goes to window); until the others land they
// answer "not implemented" to every method. Created in the order
// voice recorder, video editor, theme, media export, app info; released
// before the engine.
class HostChannels {
public:
    explicit HostChannels(BinaryMessenger& messenger, QWindow* window = nullptr,
                          AppInfoSources appInfoSources = desktopAppInfoSources());
    ~HostChannels();
    HostChannels(const HostChannels&) = delete;
    HostChannels& operator=(const HostChannels&) = delete;

    // Video editor, voice recorder, app info, media export, theme.
    void release();

private:
    std::unique_ptr<WindowThemeHint> themeHint_;
    std::unique_ptr<ThemeChannel> theme_;
    std::unique_ptr<MethodChannel> mediaExport_;
    std::unique_ptr<AppInfoChannel> appInfo_;
    std::unique_ptr<MethodChannel> videoEditor_;
    std::unique_ptr<MethodChannel> voiceRecorder_;
};

} // namespace vesk
