#include "desktop/host_channels.h"

#include "desktop/theme_channel.h"
#include "desktop/window_theme_hint.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"

namespace vesk {
namespace {

std::unique_ptr<MethodChannel> unservedChannel(QLatin1StringView name, BinaryMessenger& messenger)
{
    auto channel = std::make_unique<MethodChannel>(QString(name), &messenger);
    channel->setMethodCallHandler([](const MethodCall&, MethodResult result) { result.notImplemented(); });
    return channel;
}

} // namespace

HostChannels::HostChannels(BinaryMessenger& messenger, QWindow* window, AppInfoSources appInfoSources,
                           MediaExportSources mediaExportSources, VoiceRecorderOptions voiceRecorderOptions)
{
    voiceRecorder_ = std::make_unique<VoiceRecorderChannel>(messenger, std::move(voiceRecorderOptions));
    videoEditor_ = unservedChannel(host_channels::kVideoEditor, messenger);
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
