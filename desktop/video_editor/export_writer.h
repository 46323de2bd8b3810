// The encoding end of an export: H.264 (libx264, Constrained Baseline,
// yuv420p tagged BT.709) and AAC into an MP4 file that it creates itself,
// new, private and without following a link, and writes through its own
// descriptor. Until finish() succeeds the file is partial: the destructor
// of an unfinished writer deletes it, and discard() deletes it in any case.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vesk::video_editor {

struct VideoFrame;

struct ExportStreams {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The output frame rate F, declared as round(F × 1000) / 1000.
    double frameRate = 30;
    std::int64_t videoBitRate = 0;
    bool audio = false;
    std::uint32_t audioRate = 48000;
    std::uint32_t audioChannels = 2;
    std::int64_t audioBitRate = 0;
    // x264's speed preset; threads 0 lets the encoder choose.
    std::string preset = "veryfast";
    int threads = 0;
};

class ExportWriter {
public:
    ExportWriter();
    ~ExportWriter();
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;

    // Creates path (it must not exist) and starts both streams.
    bool open(const QString& path, const ExportStreams& streams, std::string& error);
    // One picture (streams' size, BGRX) shown from time for duration (100 ns).
    bool writeVideo(const VideoFrame& frame, std::int64_t time, std::int64_t duration, std::string& error);
    // Interleaved 16-bit frames at time for duration (100 ns).
    bool writeAudio(std::span<const std::int16_t> samples, std::int64_t time, std::int64_t duration,
                    std::string& error);
    // Drains both encoders and writes the index; the file is complete.
    bool finish(std::string& error);
    // Deletes the file open() made (only that file, if the name was
    // replaced meanwhile).
    void discard();

    [[nodiscard]] std::uint64_t videoSamples() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace vesk::video_editor
