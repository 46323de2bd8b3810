// The library's whole boundary: every status leaves through guarded(), and
// no exception crosses it.
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/voice_decode.h"
#include "vesk_voice_codec/src/voice_encode.h"

namespace {

// The conversion's files are released (and an unfinished output removed)
// while the exception unwinds, before the status is returned.
template <typename Operation>
int32_t guarded(Operation&& operation) noexcept
{
    try {
        operation();
        return vesk::voice::status::kOk;
    } catch (const vesk::voice::Error& error) {
        return error.code;
    } catch (...) {
        return vesk::voice::status::kOther;
    }
}

} // namespace

extern "C" {

int32_t vesk_voice_codec_version(void)
{
    return VESK_VOICE_CODEC_VERSION;
}

int32_t vesk_voice_decode(const char* input_path, const char* output_path)
{
    return guarded([&] { vesk::voice::decodeVoice(input_path, output_path); });
}

int32_t vesk_voice_encode(const char* input_path, const char* output_path, int32_t bitrate)
{
    return vesk_voice_encode_slice(input_path, output_path, bitrate, 0, -1);
}

int32_t vesk_voice_encode_slice(const char* input_path, const char* output_path, int32_t bitrate, int64_t start_ms,
                                int64_t end_ms)
{
    return guarded([&] { vesk::voice::encodeVoice(input_path, output_path, bitrate, start_ms, end_ms); });
}

} // extern "C"
