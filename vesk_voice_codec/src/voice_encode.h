// WAV (or a time slice of it) -> Ogg Opus voice file.
#pragma once

#include <cstdint>

namespace vesk::voice {

inline constexpr int32_t kMinBitrate = 16000;
inline constexpr int32_t kMaxBitrate = 64000;
inline constexpr int64_t kMaxSliceMs = 7200000;

// endMs == -1: to the end of the input. Throws Error.
void encodeVoice(const char* inputPath, const char* outputPath, int32_t bitrate, int64_t startMs, int64_t endMs);

} // namespace vesk::voice
