#pragma once

#include "desktop/app_info_channel.h"
#include "desktop/media_export_channel.h"
#include "desktop/voice_recorder_channel.h"

#include <memory>

class QWindow;

namespace vesk {

class AppInfoChannel;
class BinaryMessenger;
class ThemeChannel;
class WindowThemeHint;

namespace video_editor {
class VideoEditorChannel;
}

// The five method channels that vesk serves: voice recorder, video editor
// (its jobs decode and encode with FFmpeg), theme (its hint goes to
// window), media export and app info, created in that order and released
// before the engine.
class HostChannels {
public:
    explicit HostChannels(BinaryMessenger& messenger, QWindow* window = nullptr,
                          AppInfoSources appInfoSources = desktopAppInfoSources(),
                          MediaExportSources mediaExportSources = desktopMediaExportSources(),
                          VoiceRecorderOptions voiceRecorderOptions = {});
    ~HostChannels();
    HostChannels(const HostChannels&) = delete;
    HostChannels& operator=(const HostChannels&) = delete;

    // Video editor (running jobs are cancelled and their files deleted),
    // voice recorder (a recording still running is deleted),
    // app info, media export (a copy in progress is cancelled), theme.
    void release();

private:
    std::unique_ptr<WindowThemeHint> themeHint_;
    std::unique_ptr<ThemeChannel> theme_;
    std::unique_ptr<MediaExportChannel> mediaExport_;
    std::unique_ptr<AppInfoChannel> appInfo_;
    std::unique_ptr<video_editor::VideoEditorChannel> videoEditor_;
    std::unique_ptr<VoiceRecorderChannel> voiceRecorder_;
};

} // namespace vesk
