#include "vesk_voice_codec/binding/voice_conversion_runtime.h"

#include "vesk_voice_codec/binding/vesk_voice_codec.h"
#include "vesk_voice_codec/binding/voice_conversion_queue.h"

namespace vesk {

VoiceConversionRuntime VoiceConversionRuntime::create(QString programFolder)
{
    return VoiceConversionRuntime{std::make_shared<const VeskVoiceCodec>(std::move(programFolder)),
                                  std::make_shared<VoiceConversionQueue>()};
}

} // namespace vesk
