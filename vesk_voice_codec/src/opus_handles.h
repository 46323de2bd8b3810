// Owning handles for libopus encoder and decoder states.
#pragma once

#include <opus.h>

#include <memory>

namespace vesk::voice {

struct OpusEncoderDeleter {
    void operator()(OpusEncoder* encoder) const noexcept { opus_encoder_destroy(encoder); }
};

struct OpusDecoderDeleter {
    void operator()(OpusDecoder* decoder) const noexcept { opus_decoder_destroy(decoder); }
};

using OpusEncoderHandle = std::unique_ptr<OpusEncoder, OpusEncoderDeleter>;
using OpusDecoderHandle = std::unique_ptr<OpusDecoder, OpusDecoderDeleter>;

} // namespace vesk::voice
