#pragma once

#include <memory>

namespace vesk {

class BinaryMessenger;
class MethodChannel;

// The five method channels that vesk serves. Until a channel's own handler
// lands, it answers "not implemented" to every method. Created in the order
// voice recorder, video editor, theme, media export, app info; released
// before the engine.
class HostChannels {
public:
    explicit HostChannels(BinaryMessenger& messenger);
    ~HostChannels();
    HostChannels(const HostChannels&) = delete;
    HostChannels& operator=(const HostChannels&) = delete;

    // Video editor, voice recorder, app info, media export, theme.
    void release();

private:
    std::unique_ptr<MethodChannel> theme_;
    std::unique_ptr<MethodChannel> mediaExport_;
    std::unique_ptr<MethodChannel> appInfo_;
    std::unique_ptr<MethodChannel> videoEditor_;
    std::unique_ptr<MethodChannel> voiceRecorder_;
};

} // namespace vesk
