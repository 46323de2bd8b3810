#include "vesk_voice_codec/src/wav_writer.h"

#include "vesk_voice_codec/src/byte_order.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/codec_file.h"

#include <cstring>
#include <limits>

namespace vesk::voice {

std::array<uint8_t, 44> wavHeader(uint64_t frames, uint16_t channels)
{
    constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
    const uint64_t blockAlign = uint64_t {channels} * 2;
    if (frames > kMax32 || 36 + frames * blockAlign > kMax32) {
        fail(status::kLimit);
    }
    const auto dataBytes = static_cast<uint32_t>(frames * blockAlign);
    std::array<uint8_t, 44> h {};
    uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    storeLe32(p + 4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    storeLe32(p + 16, 16);
    storeLe16(p + 20, 1);
    storeLe16(p + 22, channels);
    storeLe32(p + 24, kDecodedRate);
    storeLe32(p + 28, kDecodedRate * static_cast<uint32_t>(blockAlign));
    storeLe16(p + 32, static_cast<uint16_t>(blockAlign));
    storeLe16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    storeLe32(p + 40, dataBytes);
    return h;
}

void writeWavHeader(CodecFile& output, uint64_t frames, uint16_t channels)
{
    const std::array<uint8_t, 44> header = wavHeader(frames, channels);
    output.write(header.data(), header.size());
}

} // namespace vesk::voice
