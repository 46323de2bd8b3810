// C interface of the voice codec library: 16-bit PCM WAV <-> Ogg Opus files.
// Paths are NUL-terminated UTF-8; every conversion returns a status code.
#pragma once

#include <stdint.h>

#if defined(VESK_VOICE_CODEC_BUILDING)
#define VESK_VOICE_CODEC_API __attribute__((visibility("default")))
#else
#define VESK_VOICE_CODEC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 0x010601: version 1.6.1 packed as major, minor, patch bytes.
#define VESK_VOICE_CODEC_VERSION 67073

VESK_VOICE_CODEC_API int32_t vesk_voice_codec_version(void);
VESK_VOICE_CODEC_API int32_t vesk_voice_decode(const char* input_path, const char* output_path);
VESK_VOICE_CODEC_API int32_t vesk_voice_encode(const char* input_path, const char* output_path, int32_t bitrate);
// end_ms == -1 encodes to the end of the input.
VESK_VOICE_CODEC_API int32_t vesk_voice_encode_slice(const char* input_path, const char* output_path, int32_t bitrate,
                                                     int64_t start_ms, int64_t end_ms);

#ifdef __cplusplus
}
#endif
