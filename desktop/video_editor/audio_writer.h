// The sound side of an export's encoding: reads the range's PCM file, turns
// its speed without turning its pitch (a search-based overlap-and-add of
// 20 ms segments), applies the volume and hands 16-bit frames to the
// encoder, always up to the time of the video frame being written.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vesk::video_editor {

struct PcmTrackFile;

class AudioWriter {
public:
    // Takes interleaved frames with their time and duration in 100 ns.
    using Sink = std::function<bool(std::span<const std::int16_t> samples, std::int64_t time, std::int64_t duration,
                                    std::string& error)>;

    // totalOutputFrames = round(sampleRate × L ÷ 10^7), L the output length.
    AudioWriter(const PcmTrackFile& track, Sink sink, double speed, double volume, std::int64_t totalOutputFrames);

    // Writes every output frame before t (100 ns), as far as the track goes.
    bool WriteAudioUntil(std::int64_t t, const std::atomic<bool>& cancelled, std::string& error);

    [[nodiscard]] std::int64_t position() const { return m_position; }

private:
    // The next n output frames at a speed other than 1, into m_segment.
    bool stretchSegment(std::int64_t n, std::string& error);

    const PcmTrackFile& m_track;
    Sink m_sink;
    double m_speed;
    double m_volume;
    std::int64_t m_totalOutputFrames;
    std::int64_t m_position = 0;
    std::vector<float> m_tail;
    std::vector<double> m_segment;
    std::vector<float> m_read;
    std::vector<float> m_guard;
    std::vector<double> m_energy;
    std::vector<std::int16_t> m_samples;
};

} // namespace vesk::video_editor
