#pragma once

#include <QString>

#include <memory>

namespace vesk {

class BinaryMessenger;
class MethodChannel;
struct MethodCall;
class MethodResult;
class VoiceRecording;

struct VoiceRecorderOptions {
    // The sound server ("unix:/path" and the like); empty: the user's
    // default. A server is never started on demand.
    QString server;
    // The data bytes a recording may hold: two hours at 96 000 bytes a
    // second. Beyond it the recording fails at "stop".
    quint64 maxDataBytes = 691'200'000;
};

// Serves "tolvane/voice_recorder": one recording at a time from the default
// microphone into "VeskVoice/voice-{GUID}.wav" (0600) in the private
// temporary root, 16-bit PCM at 48 kHz mono, through PulseAudio (or
// PipeWire's server), which resamples to exactly that. The WAV file belongs
// to the caller once "stop" has answered; a cancelled, failed or abandoned
// recording is deleted.
class VoiceRecorderChannel {
public:
    explicit VoiceRecorderChannel(BinaryMessenger& messenger, VoiceRecorderOptions options = {});
    // Removes the handler, then deletes a recording still running.
    ~VoiceRecorderChannel();
    VoiceRecorderChannel(const VoiceRecorderChannel&) = delete;
    VoiceRecorderChannel& operator=(const VoiceRecorderChannel&) = delete;

private:
    void handle(const MethodCall& call, const MethodResult& result);

    VoiceRecorderOptions m_options;
    std::unique_ptr<VoiceRecording> m_recording;
    std::unique_ptr<MethodChannel> m_channel;
};

} // namespace vesk
