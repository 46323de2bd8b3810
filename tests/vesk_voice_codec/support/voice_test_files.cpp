#include "tests/vesk_voice_codec/support/voice_test_files.h"

#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <opus.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace vesk::test {

std::vector<int16_t> sineSamples(uint32_t rate, uint16_t channels, uint64_t frames, double hz, double amplitude)
{
    std::vector<int16_t> samples(frames * channels);
    for (uint64_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c) {
            const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate + c * 0.7;
            samples[i * channels + c] = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(phase)));
        }
    }
    return samples;
}

std::vector<int16_t> noiseSamples(uint16_t channels, uint64_t frames, uint32_t seed, double amplitude)
{
    std::vector<int16_t> samples(frames * channels);
    uint32_t state = seed == 0 ? 1 : seed;
    for (auto& sample : samples) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double unit = static_cast<double>(state) / 4294967295.0 * 2 - 1;
        sample = static_cast<int16_t>(std::lround(unit * amplitude * 32767));
    }
    return samples;
}

Bytes le16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

Bytes le32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

namespace {

void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void appendId(Bytes& to, const std::string& id)
{
    to.insert(to.end(), id.begin(), id.end());
}

} // namespace

WavBuilder& WavBuilder::fmt(uint16_t channels, uint32_t rate, uint16_t tag, uint16_t bits, uint32_t extraBytes)
{
    const auto blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return rawFmt(tag, channels, rate, rate * blockAlign, blockAlign, bits, extraBytes);
}

WavBuilder& WavBuilder::rawFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate, uint16_t blockAlign,
                               uint16_t bits, uint32_t extraBytes)
{
    Bytes body;
    append(body, le16(tag));
    append(body, le16(channels));
    append(body, le32(rate));
    append(body, le32(byteRate));
    append(body, le16(blockAlign));
    append(body, le16(bits));
    body.resize(body.size() + extraBytes, 0);
    if (extraBytes >= 2) {
        // cbSize of the extension, as real writers fill it.
        const Bytes size = le16(static_cast<uint16_t>(extraBytes - 2));
        body[16] = size[0];
        body[17] = size[1];
    }
    return chunk("fmt ", body);
}

WavBuilder& WavBuilder::data(const std::vector<int16_t>& samples)
{
    Bytes body;
    body.reserve(samples.size() * 2);
    for (int16_t s : samples) {
        append(body, le16(static_cast<uint16_t>(s)));
    }
    return chunk("data", body);
}

WavBuilder& WavBuilder::chunk(const std::string& id, const Bytes& body, bool omitPad)
{
    appendId(m_chunks, id);
    append(m_chunks, le32(static_cast<uint32_t>(body.size())));
    append(m_chunks, body);
    if (body.size() % 2 == 1 && !omitPad) {
        m_chunks.push_back(0);
    }
    return *this;
}

WavBuilder& WavBuilder::chunkHeader(const std::string& id, uint32_t declaredSize, const Bytes& body)
{
    appendId(m_chunks, id);
    append(m_chunks, le32(declaredSize));
    append(m_chunks, body);
    return *this;
}

WavBuilder& WavBuilder::riffSize(uint32_t size)
{
    m_riffSize = size;
    return *this;
}

WavBuilder& WavBuilder::form(const std::string& riff, const std::string& wave)
{
    m_riff = riff;
    m_wave = wave;
    return *this;
}

Bytes WavBuilder::bytes() const
{
    Bytes out;
    appendId(out, m_riff);
    append(out, le32(m_riffSize.value_or(static_cast<uint32_t>(4 + m_chunks.size()))));
    appendId(out, m_wave);
    append(out, m_chunks);
    return out;
}

Bytes pcmWav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples)
{
    return WavBuilder().fmt(channels, rate).data(samples).bytes();
}

std::optional<WavContent> parseWav(const Bytes& bytes)
{
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16)); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    WavContent content;
    bool haveFmt = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
            const uint16_t tag = u16(body);
            if (tag != 1 && tag != 0xFFFE) {
                return std::nullopt;
            }
            content.channels = u16(body + 2);
            content.rate = u32(body + 4);
            content.bits = u16(body + 14);
            haveFmt = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (!haveFmt || content.bits != 16) {
                return std::nullopt;
            }
            const size_t end = std::min<size_t>(bytes.size(), body + size);
            for (size_t i = body; i + 1 < end; i += 2) {
                content.samples.push_back(static_cast<int16_t>(u16(i)));
            }
            return content;
        }
        at = body + size + (size & 1u);
    }
    return std::nullopt;
}

Bytes readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray all = file.readAll();
    return Bytes(all.begin(), all.end());
}

void writeBytes(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write test file");
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

bool fileExists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

double rms(const std::vector<int16_t>& samples, uint16_t channels, uint64_t fromFrame, uint64_t toFrame)
{
    double sum = 0;
    uint64_t count = 0;
    for (uint64_t i = fromFrame; i < toFrame && i * channels < samples.size(); ++i) {
        const double s = samples[i * channels];
        sum += s * s;
        ++count;
    }
    return count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
}

int32_t encodeFile(const QString& input, const QString& output, int32_t bitrate, int64_t startMs, int64_t endMs)
{
    return vesk_voice_encode_slice(input.toUtf8().constData(), output.toUtf8().constData(), bitrate, startMs, endMs);
}

int32_t decodeFile(const QString& input, const QString& output)
{
    return vesk_voice_decode(input.toUtf8().constData(), output.toUtf8().constData());
}

int encoderLookahead(uint32_t rate, uint16_t channels)
{
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(static_cast<opus_int32>(rate), channels, OPUS_APPLICATION_VOIP, &error);
    if (encoder == nullptr) {
        return -1;
    }
    int lookahead = -1;
    opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(6));
    opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    opus_encoder_destroy(encoder);
    return lookahead;
}

} // namespace vesk::test
