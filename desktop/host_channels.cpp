#include "desktop/host_channels.h"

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

HostChannels::HostChannels(BinaryMessenger& messenger)
{
    voiceRecorder_ = unservedChannel(host_channels::kVoiceRecorder, messenger);
    videoEditor_ = unservedChannel(host_channels::kVideoEditor, messenger);
    theme_ = unservedChannel(host_channels::kTheme, messenger);
    mediaExport_ = unservedChannel(host_channels::kMediaExport, messenger);
    appInfo_ = unservedChannel(host_channels::kAppInfo, messenger);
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
