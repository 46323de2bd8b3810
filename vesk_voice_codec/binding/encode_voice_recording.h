#pragma once

#include "vesk_voice_codec/binding/voice_conversion_runtime.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace vesk {

struct EncodeVoiceOptions {
    // Absent: to the end of the recording.
    std::optional<qint64> endMs = std::nullopt;
    // The owner of the recording (account, screen) is still the same; absent = always.
    std::function<bool()> isCurrent = {};
    qint64 startMs = 0;
};

// The file to send for a finished recording: a WAV recording becomes
// "vesk-voice-<32 hex>.ogg" next to it and is deleted after a verified
// success; anything else is returned unchanged. No partial output survives
// a failure.
[[nodiscard]] QCoro::Task<QString> encodeVoiceRecording(VoiceConversionRuntime runtime, QString recording,
                                                        EncodeVoiceOptions options = {});

} // namespace vesk
