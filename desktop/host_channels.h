#pragma once

#include "desktop/app_info_channel.h"
#include "desktop/media_export_channel.h"
#include "desktop/voice_recorder_channel.h"

#include <memory>

class QWindow;

namespace vesk {

class AppInfoChannel;
class BinaryMessenger;
class MethodChannel;
class ThemeChannel;
class WindowThemeHint;

// The five method channels that vesk serves. Theme, media export, app info
// and the voice recorder have their handlers (the theme's hint goes to
// window); the video editor answers "not implemented" to every method until
// it lands. Created in the order voice recorder, video editor, theme, media
// export, app info; released before the engine.
class HostChannels {
public:
    explicit HostChannels(BinaryMessenger& messenger, QWindow* window = nullptr,
                          AppInfoSources appInfoSources = desktopAppInfoSources(),
                          MediaExportSources mediaExportSources = desktopMediaExportSources(),
                          VoiceRecorderOptions voiceRecorderOptions = {});
    ~HostChannels();
    HostChannels(const HostChannels&) = delete;
    HostChannels& operator=(const HostChannels&) = delete;

    // Video editor, voice recorder (a recording still running is deleted),
    // app info, media export (a copy in progress is cancelled), theme.
    void release();

private:
    std::unique_ptr<WindowThemeHint> themeHint_;
    std::unique_ptr<ThemeChannel> theme_;
    std::unique_ptr<MediaExportChannel> mediaExport_;
    std::unique_ptr<AppInfoChannel> appInfo_;
    std::unique_ptr<MethodChannel> videoEditor_;
    std::unique_ptr<VoiceRecorderChannel> voiceRecorder_;
};

} // namespace vesk
