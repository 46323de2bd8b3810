#pragma once

#include "core/util/errors.h"

namespace vesk {

// A non-zero status of the voice codec library; reads "voice_codec_error_<code>".
class VoiceCodecException : public VeskError {
public:
    explicit VoiceCodecException(int code);

    [[nodiscard]] int code() const noexcept { return m_code; }
    [[nodiscard]] QString toString() const override;

private:
    int m_code;
};

} // namespace vesk
