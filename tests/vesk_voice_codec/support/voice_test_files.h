// WAV inputs made by the tests themselves, and a reader for WAV outputs.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

using Bytes = std::vector<uint8_t>;

// Interleaved 16-bit samples of a sine (same on every channel, phase-shifted).
[[nodiscard]] std::vector<int16_t> sineSamples(uint32_t rate, uint16_t channels, uint64_t frames, double hz,
                                               double amplitude = 0.5);
// Deterministic white noise.
[[nodiscard]] std::vector<int16_t> noiseSamples(uint16_t channels, uint64_t frames, uint32_t seed,
                                                double amplitude = 0.3);

[[nodiscard]] Bytes le16(uint16_t v);
[[nodiscard]] Bytes le32(uint32_t v);

// Builds RIFF/WAVE files chunk by chunk, for good and broken headers.
class WavBuilder {
public:
    // A "fmt " chunk; extraBytes pads it past 16 (18 or 40 in real files).
    WavBuilder& fmt(uint16_t channels, uint32_t rate, uint16_t tag = 1, uint16_t bits = 16, uint32_t extraBytes = 0);
    // A "fmt " chunk with its fields as given.
    WavBuilder& rawFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate, uint16_t blockAlign,
                       uint16_t bits, uint32_t extraBytes = 0);
    WavBuilder& data(const std::vector<int16_t>& samples);
    // Any chunk; an odd size gets its pad byte unless omitPad.
    WavBuilder& chunk(const std::string& id, const Bytes& body, bool omitPad = false);
    // A chunk header claiming declaredSize, followed by body only.
    WavBuilder& chunkHeader(const std::string& id, uint32_t declaredSize, const Bytes& body = {});
    WavBuilder& riffSize(uint32_t size);
    WavBuilder& form(const std::string& riff, const std::string& wave);

    [[nodiscard]] Bytes bytes() const;

private:
    Bytes m_chunks;
    std::optional<uint32_t> m_riffSize;
    std::string m_riff = "RIFF";
    std::string m_wave = "WAVE";
};

// A plain 44-byte-header PCM WAV.
[[nodiscard]] Bytes pcmWav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples);

struct WavContent {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
    [[nodiscard]] uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// PCM (or extensible PCM) 16-bit WAV content; none when it is not one.
[[nodiscard]] std::optional<WavContent> parseWav(const Bytes& bytes);

[[nodiscard]] Bytes readBytes(const QString& path);
void writeBytes(const QString& path, const Bytes& bytes);
[[nodiscard]] bool fileExists(const QString& path);

// Root mean square of samples [from, to) of one channel (interleaved input).
[[nodiscard]] double rms(const std::vector<int16_t>& samples, uint16_t channels, uint64_t fromFrame,
                         uint64_t toFrame);

// Calls into the library with QString paths.
[[nodiscard]] int32_t encodeFile(const QString& input, const QString& output, int32_t bitrate = 32000,
                                 int64_t startMs = 0, int64_t endMs = -1);
[[nodiscard]] int32_t decodeFile(const QString& input, const QString& output);

// libopus's own look-ahead for our encoder settings, in samples at rate.
[[nodiscard]] int encoderLookahead(uint32_t rate, uint16_t channels);

} // namespace vesk::test
