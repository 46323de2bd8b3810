#pragma once

#include "vesk_voice_codec/binding/chat_voice_services.h"
#include "vesk_voice_codec/binding/prepared_voice_source.h"
#include "vesk_voice_codec/binding/voice_conversion_runtime.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>

namespace vesk {

class VoiceCodecEngine;

// What the voice player should play for source: a local Ogg Opus file is
// decoded into a tracked temporary WAV (released by close()); any other
// source comes back unchanged. codec absent: the runtime's library.
[[nodiscard]] QCoro::Task<PreparedVoiceSource> prepareChatVoiceSource(
    VoiceConversionRuntime runtime, ChatVoiceServices state, QString source, std::function<bool()> isCurrent,
    std::shared_ptr<const VoiceCodecEngine> codec = {});

} // namespace vesk
