#include "vesk_voice_codec/src/wav_reader.h"

#include "vesk_voice_codec/src/byte_order.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/codec_file.h"

#include <array>
#include <cstring>
#include <vector>

namespace vesk::voice {

namespace {

constexpr int kMaxChunks = 128;
constexpr uint32_t kMinFmtBytes = 16;
constexpr uint32_t kMaxFmtBytes = 4096;
// Two hours at 48 kHz.
constexpr uint64_t kMaxFrames48k = 345600000;

bool isOpusRate(uint32_t rate)
{
    return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}

bool hasId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

struct Format {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
};

Format readFmt(CodecFile& input, uint32_t size)
{
    if (size < kMinFmtBytes || size > kMaxFmtBytes) {
        fail(status::kInvalid);
    }
    std::vector<uint8_t> fmt(size);
    input.readExact(fmt.data(), fmt.size());
    const uint16_t tag = loadLe16(fmt.data());
    const uint16_t channels = loadLe16(fmt.data() + 2);
    const uint32_t rate = loadLe32(fmt.data() + 4);
    const uint32_t byteRate = loadLe32(fmt.data() + 8);
    const uint16_t blockAlign = loadLe16(fmt.data() + 12);
    const uint16_t bits = loadLe16(fmt.data() + 14);
    // Integer PCM only: an extensible header (0xFFFE) is refused.
    if (tag != 1 || bits != 16) {
        fail(status::kInvalid);
    }
    if ((channels != 1 && channels != 2) || !isOpusRate(rate)) {
        fail(status::kInvalid);
    }
    if (blockAlign != channels * 2u || byteRate != rate * channels * 2u) {
        fail(status::kInvalid);
    }
    return Format{channels, rate};
}

} // namespace

WavInfo readWav(CodecFile& input)
{
    std::array<uint8_t, 12> riff {};
    input.readExact(riff.data(), riff.size());
    if (!hasId(riff.data(), "RIFF") || !hasId(riff.data() + 8, "WAVE")) {
        fail(status::kInvalid);
    }
    const int64_t fileSize = input.sizeOnDisk();
    const int64_t riffEnd = int64_t{loadLe32(riff.data() + 4)} + 8;
    if (riffEnd > fileSize || riffEnd < 44) {
        fail(status::kInvalid);
    }

    bool haveFmt = false;
    Format format;
    for (int count = 1;; ++count) {
        std::array<uint8_t, 8> header {};
        input.readExact(header.data(), header.size());
        const uint32_t size = loadLe32(header.data() + 4);
        const int64_t body = input.position();
        if (body < 0) {
            fail(status::kInvalid);
        }
        if (body + int64_t{size} > fileSize) {
            fail(status::kInvalid);
        }
        if (hasId(header.data(), "data")) {
            const uint32_t frameBytes = haveFmt ? format.channels * 2u : 0;
            if (!haveFmt || size == 0 || size % frameBytes != 0) {
                fail(status::kInvalid);
            }
            const uint64_t frames = size / frameBytes;
            if (frames * 48000 / format.sampleRate > kMaxFrames48k) {
                fail(status::kLimit);
            }
            return WavInfo{format.sampleRate, size, format.channels, body};
        }
        if (count == kMaxChunks) {
            fail(status::kInvalid);
        }
        if (hasId(header.data(), "fmt ")) {
            if (haveFmt) {
                fail(status::kInvalid);
            }
            format = readFmt(input, size);
            haveFmt = true;
        }
        // Chunks are word-aligned: an odd size is followed by a pad byte.
        input.seek(body + int64_t{size} + (size & 1u));
    }
}

} // namespace vesk::voice
