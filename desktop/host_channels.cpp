#include "desktop/host_channels.h"

#include "desktop/theme_channel.h"
#include "desktop/video_editor/media_operations.h"
#include "desktop/video_editor/video_editor_channel.h"
#include "desktop/window_theme_hint.h"

namespace vesk {

HostChannels::HostChannels(BinaryMessenger& messenger, QWindow* window, AppInfoSources appInfoSources,
                           MediaExportSources mediaExportSources, VoiceRecorderOptions voiceRecorderOptions)
{
    voiceRecorder_ = std::make_unique<VoiceRecorderChannel>(messenger, std::move(voiceRecorderOptions));
    video_editor::VideoEditorChannelOptions videoEditorOptions;
    videoEditorOptions.operations = std::make_shared<video_editor::MediaOperations>();
    videoEditor_ = std::make_unique<video_editor::VideoEditorChannel>(messenger, std::move(videoEditorOptions));
    themeHint_ = std::make_unique<DesktopWindowThemeHint>(window);
    theme_ = std::make_unique<ThemeChannel>(messenger, themeHint_.get());
    mediaExport_ = std::make_unique<MediaExportChannel>(messenger, std::move(mediaExportSources));
    appInfo_ = std::make_unique<AppInfoChannel>(messenger, std::move(appInfoSources));
}

HostChannels::~HostChannels()
{
    release();
}

void HostChannels::release()
{
    videoEditor_.reset();
    voiceRecorder_.reset();
    appInfo_.reset();
    mediaExport_.reset();
    theme_.reset();
}

} // namespace vesk
