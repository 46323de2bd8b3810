#include "vesk_voice_codec/binding/voice_codec_exception.h"

namespace vesk {

VoiceCodecException::VoiceCodecException(int code)
    : VeskError(QStringLiteral("voice_codec_error_") + QString::number(code))
    , m_code(code)
{
}

QString VoiceCodecException::toString() const
{
    return message();
}

} // namespace vesk
