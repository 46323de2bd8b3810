#include "vesk_voice_codec/src/voice_encode.h"

#include "vesk_voice_codec/src/byte_order.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/codec_file.h"
#include "vesk_voice_codec/src/ogg_page_writer.h"
#include "vesk_voice_codec/src/opus_handles.h"
#include "vesk_voice_codec/src/opus_headers.h"
#include "vesk_voice_codec/src/wav_reader.h"

#include <algorithm>
#include <vector>

namespace vesk::voice {

namespace {

constexpr int kComplexity = 6;
constexpr int kMaxPacketBytes = 4000;
constexpr size_t kPacketsPerPage = 5;

struct Slice {
    uint64_t startFrame = 0;
    uint64_t endFrame = 0;
};

Slice checkSlice(const WavInfo& wav, int64_t startMs, int64_t endMs)
{
    if (startMs < 0) {
        fail(status::kInvalid);
    }
    if (endMs != -1 && endMs <= startMs) {
        fail(status::kInvalid);
    }
    if (startMs > kMaxSliceMs) {
        fail(status::kLimit);
    }
    const uint64_t totalFrames = wav.dataBytes / (wav.channels * 2u);
    if (endMs != -1 && endMs > kMaxSliceMs) {
        fail(status::kLimit);
    }
    const uint64_t rate = wav.sampleRate;
    const uint64_t endFrame
        = endMs == -1 ? totalFrames : std::min<uint64_t>(static_cast<uint64_t>(endMs) * rate / 1000, totalFrames);
    const uint64_t startFrame = static_cast<uint64_t>(startMs) * rate / 1000;
    if (startFrame >= endFrame) {
        fail(status::kInvalid);
    }
    return Slice{startFrame, endFrame};
}

OpusEncoderHandle createEncoder(const WavInfo& wav, int32_t bitrate, int& lookahead)
{
    int error = OPUS_OK;
    OpusEncoderHandle encoder(opus_encoder_create(static_cast<opus_int32>(wav.sampleRate), wav.channels,
                                                  OPUS_APPLICATION_VOIP, &error));
    if (error != OPUS_OK || !encoder) {
        fail(status::kCodec);
    }
    if (opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitrate)) != OPUS_OK
        || opus_encoder_ctl(encoder.get(), OPUS_SET_COMPLEXITY(kComplexity)) != OPUS_OK
        || opus_encoder_ctl(encoder.get(), OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE)) != OPUS_OK
        || opus_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead)) != OPUS_OK) {
        fail(status::kCodec);
    }
    return encoder;
}

} // namespace

void encodeVoice(const char* inputPath, const char* outputPath, int32_t bitrate, int64_t startMs, int64_t endMs)
{
    if (bitrate < kMinBitrate || bitrate > kMaxBitrate) {
        fail(status::kInvalid);
    }
    CodecFile input = CodecFile::openForReading(inputPath);
    const WavInfo wav = readWav(input);
    const Slice slice = checkSlice(wav, startMs, endMs);
    const uint64_t channels = wav.channels;
    const uint64_t rate = wav.sampleRate;
    input.seek(wav.dataOffset + static_cast<int64_t>(slice.startFrame * channels * 2));

    int lookahead = 0;
    const OpusEncoderHandle encoder = createEncoder(wav, bitrate, lookahead);
    if (lookahead < 0) {
        fail(status::kCodec);
    }
    const uint64_t preSkip = static_cast<uint64_t>(lookahead) * 48000 / rate;
    if (preSkip > 65535) {
        fail(status::kInvalid);
    }

    CodecFile output = CodecFile::createForWriting(outputPath);
    OggPageWriter writer(output);
    {
        const OggPacket head = opusHeadPacket(wav.channels, static_cast<uint16_t>(preSkip), wav.sampleRate);
        writer.writePage({&head, 1}, ogg_header_type::kFirst, 0);
        const OggPacket tags = opusTagsPacket();
        writer.writePage({&tags, 1}, 0, 0);
    }

    // 20 ms frames; the tail of the last frame and the look-ahead flush are silence.
    const uint64_t frameSize = rate / 50;
    const uint64_t frames = slice.endFrame - slice.startFrame;
    const uint64_t target = frames + static_cast<uint64_t>(lookahead);
    std::vector<opus_int16> pcm(frameSize * channels);
    std::vector<uint8_t> raw(frameSize * channels * 2);
    std::vector<uint8_t> packet(kMaxPacketBytes);
    std::vector<OggPacket> pending;
    pending.reserve(kPacketsPerPage);
    uint64_t fed = 0;
    uint64_t read = 0;
    while (fed < target) {
        std::fill(pcm.begin(), pcm.end(), opus_int16 {0});
        const uint64_t k = std::min(frames - read, frameSize);
        const size_t bytes = static_cast<size_t>(k * channels * 2);
        if (bytes > 0) {
            input.readExact(raw.data(), bytes);
            for (size_t i = 0; i < bytes / 2; ++i) {
                pcm[i] = static_cast<opus_int16>(loadLe16(raw.data() + 2 * i));
            }
        }
        const opus_int32 length = opus_encode(encoder.get(), pcm.data(), static_cast<int>(frameSize), packet.data(),
                                              kMaxPacketBytes);
        if (length <= 0) {
            fail(status::kCodec);
        }
        pending.emplace_back(packet.begin(), packet.begin() + length);
        fed += frameSize;
        if (fed >= target) {
            writer.writePage(pending, ogg_header_type::kLast, target * 48000 / rate);
            pending.clear();
        } else if (pending.size() == kPacketsPerPage) {
            writer.writePage(pending, 0, fed * 48000 / rate);
            pending.clear();
        }
        read += k;
    }
    output.complete();
}

} // namespace vesk::voice
