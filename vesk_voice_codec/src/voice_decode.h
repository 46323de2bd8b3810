// Ogg Opus voice file -> 16-bit PCM WAV at 48 kHz.
#pragma once

namespace vesk::voice {

// Throws Error.
void decodeVoice(const char* inputPath, const char* outputPath);

} // namespace vesk::voice
