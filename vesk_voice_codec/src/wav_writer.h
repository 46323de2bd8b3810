// The 44-byte header of the 48 kHz 16-bit PCM WAV files the decoder writes.
#pragma once

#include <array>
#include <cstdint>

namespace vesk::voice {

class CodecFile;

inline constexpr uint32_t kDecodedRate = 48000;

// Sizes that do not fit the header's 32-bit fields -> Error 5.
[[nodiscard]] std::array<uint8_t, 44> wavHeader(uint64_t frames, uint16_t channels);
// At the output's current position; a short write -> Error 1.
void writeWavHeader(CodecFile& output, uint64_t frames, uint16_t channels);

} // namespace vesk::voice
