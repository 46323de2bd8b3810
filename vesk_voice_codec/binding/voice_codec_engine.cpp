#include "vesk_voice_codec/binding/voice_codec_engine.h"

#include "vesk_voice_codec/binding/vesk_voice_codec.h"

namespace vesk {

VoiceCodecEngine::~VoiceCodecEngine() = default;

NativeVoiceCodecEngine::NativeVoiceCodecEngine(std::shared_ptr<const VeskVoiceCodec> codec)
    : m_codec(std::move(codec))
{
}

bool NativeVoiceCodecEngine::available() const
{
    return m_codec && m_codec->available();
}

QCoro::Task<void> NativeVoiceCodecEngine::decode(QString input, QString output) const
{
    return m_codec->decode(std::move(input), std::move(output));
}

} // namespace vesk
