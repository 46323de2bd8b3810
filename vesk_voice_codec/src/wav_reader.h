// Strict reader of 16-bit PCM WAV headers (mono or stereo, Opus rates only).
#pragma once

#include <cstdint>

namespace vesk::voice {

class CodecFile;

struct WavInfo {
    uint32_t sampleRate = 0;
    uint32_t dataBytes = 0;
    uint16_t channels = 0;
    int64_t dataOffset = 0;
};

// Leaves the input just after the data chunk's header.
[[nodiscard]] WavInfo readWav(CodecFile& input);

} // namespace vesk::voice
