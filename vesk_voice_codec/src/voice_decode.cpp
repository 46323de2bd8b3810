#include "vesk_voice_codec/src/voice_decode.h"

#include "vesk_voice_codec/src/byte_order.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/codec_file.h"
#include "vesk_voice_codec/src/ogg_stream_reader.h"
#include "vesk_voice_codec/src/opus_handles.h"
#include "vesk_voice_codec/src/wav_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vesk::voice {

namespace {

// 120 ms at 48 kHz: the longest Opus frame.
constexpr int kMaxFrameSamples = 5760;
// Two hours at 48 kHz plus the largest pre-skip.
constexpr uint64_t kMaxDecodedSamples = 345665535;

enum class HeaderState { Identification, Comment, Audio };

void malformedUnless(bool ok)
{
    if (!ok) {
        fail(status::kMalformed);
    }
}

class Decoding {
public:
    explicit Decoding(CodecFile& output) : m_output(output), m_bytes(kMaxFrameSamples * 2 * 2) {}

    void packet(const OggPacket& packet, bool lastOfStream, uint64_t granule);
    void pageEnded(bool endOfStream, uint64_t granule) const;

    [[nodiscard]] HeaderState state() const noexcept { return m_state; }
    [[nodiscard]] uint64_t writtenFrames() const noexcept { return m_written; }
    [[nodiscard]] uint16_t channels() const noexcept { return m_channels; }

private:
    void identification(const OggPacket& packet);
    void audio(const OggPacket& packet, bool lastOfStream, uint64_t granule);

    CodecFile& m_output;
    HeaderState m_state = HeaderState::Identification;
    OpusDecoderHandle m_decoder;
    uint16_t m_channels = 1;
    uint64_t m_preSkip = 0;
    uint64_t m_decodedTotal = 0;
    uint64_t m_written = 0;
    alignas(32) opus_int16 m_pcm[kMaxFrameSamples * 2] = {};
    std::vector<uint8_t> m_bytes;
};

void Decoding::packet(const OggPacket& packet, bool lastOfStream, uint64_t granule)
{
    switch (m_state) {
    case HeaderState::Identification:
        identification(packet);
        m_state = HeaderState::Comment;
        break;
    case HeaderState::Comment:
        malformedUnless(packet.size() >= 16 && std::memcmp(packet.data(), "OpusTags", 8) == 0);
        m_state = HeaderState::Audio;
        break;
    case HeaderState::Audio:
        audio(packet, lastOfStream, granule);
        break;
    }
}

void Decoding::identification(const OggPacket& packet)
{
    malformedUnless(packet.size() == 19 && std::memcmp(packet.data(), "OpusHead", 8) == 0 && packet[8] == 1
                    && (packet[9] == 1 || packet[9] == 2) && packet[18] == 0);
    m_channels = packet[9];
    int error = OPUS_OK;
    m_decoder.reset(opus_decoder_create(kDecodedRate, m_channels, &error));
    if (error != OPUS_OK || !m_decoder) {
        fail(status::kCodec);
    }
    // Output gain in Q7.8 dB.
    const auto gain = static_cast<int16_t>(loadLe16(packet.data() + 16));
    if (opus_decoder_ctl(m_decoder.get(), OPUS_SET_GAIN(gain)) != OPUS_OK) {
        fail(status::kCodec);
    }
    m_preSkip = loadLe16(packet.data() + 10);
}

void Decoding::audio(const OggPacket& packet, bool lastOfStream, uint64_t granule)
{
    malformedUnless(!packet.empty());
    const int n = opus_decode(m_decoder.get(), packet.data(), static_cast<opus_int32>(packet.size()), m_pcm,
                              kMaxFrameSamples, 0);
    malformedUnless(n >= 1);
    const uint64_t before = m_decodedTotal;
    const uint64_t after = before + static_cast<uint64_t>(n);
    if (after > kMaxDecodedSamples) {
        fail(status::kLimit);
    }
    uint64_t end = after;
    if (lastOfStream) {
        malformedUnless(granule != kNoGranule && granule >= before && granule <= after && granule >= m_preSkip);
        end = granule;
    }
    const uint64_t from = std::max(before, m_preSkip);
    if (end > from) {
        const size_t first = static_cast<size_t>((from - before) * m_channels);
        const size_t count = static_cast<size_t>((end - from) * m_channels);
        for (size_t i = 0; i < count; ++i) {
            storeLe16(m_bytes.data() + 2 * i, static_cast<uint16_t>(m_pcm[first + i]));
        }
        m_output.write(m_bytes.data(), count * 2);
        m_written += end - from;
    }
    m_decodedTotal = after;
}

void Decoding::pageEnded(bool endOfStream, uint64_t granule) const
{
    if (m_state == HeaderState::Audio && m_decodedTotal > 0 && !endOfStream && granule != kNoGranule) {
        malformedUnless(granule == m_decodedTotal);
    }
}

} // namespace

void decodeVoice(const char* inputPath, const char* outputPath)
{
    CodecFile input = CodecFile::openForReading(inputPath);
    // The output exists before any input content is examined; every later
    // failure removes it again.
    CodecFile output = CodecFile::createForWriting(outputPath);
    writeWavHeader(output, 0, 1);

    OggStreamReader reader(input);
    auto decoding = std::make_unique<Decoding>(output);
    for (;;) {
        const OggPageContent page = reader.nextPage();
        for (size_t i = 0; i < page.packets.size(); ++i) {
            const bool lastOfStream = page.endOfStream && i + 1 == page.packets.size();
            decoding->packet(page.packets[i], lastOfStream, page.granule);
        }
        decoding->pageEnded(page.endOfStream, page.granule);
        if (!page.endOfStream) {
            continue;
        }
        malformedUnless(decoding->state() == HeaderState::Audio && decoding->writtenFrames() >= 1
                        && !reader.packetPending());
        // Trailing bytes and a chained second stream are refused.
        malformedUnless(input.atCleanEnd());
        output.seek(0);
        writeWavHeader(output, decoding->writtenFrames(), decoding->channels());
        output.complete();
        return;
    }
}

} // namespace vesk::voice
