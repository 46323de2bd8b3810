// The joining of recorded segments into one MP4 file: every segment opened
// as a verified local file, decoded in order, its pictures fitted into the
// first segment's frame size and its sound laid end to end, and the whole
// encoded once at a constant 30 frames per second. A video note first
// brings each segment to the note's format with the editor's own export.
// No partial output and no staging file survives a failure.
#pragma once

#include "desktop/video_editor/job_result.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

namespace vesk::video_editor {

// The join's encoding: 30 frames per second, H.264 Baseline at 2.5 Mb/s and
// AAC 48 kHz stereo at 192 kb/s at the first segment's size; a video note
// 360 × 360 at 800 kb/s with 96 kb/s sound.
struct RecordingProfile {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t videoBitRate = 2'500'000;
    std::int64_t audioBitRate = 192'000;
};
[[nodiscard]] RecordingProfile recordingProfile(std::uint32_t firstWidth, std::uint32_t firstHeight, bool videoNote);

// The job's entry: without the note flag the segments are joined as they
// are; with it each is exported as a note into "note-segments-{GUID}" next
// to outputPath, and the exports are joined, each trimmed to its export's
// length.
[[nodiscard]] JobResult SaveRecording(const QStringList& segments, const QString& outputPath,
                                      const std::atomic<bool>& cancelled, bool videoNote);

// The join itself. With videoNote and one duration (ms) per segment, a
// segment longer than its duration is cut at its end to it.
[[nodiscard]] JobResult ComposeSegments(const QStringList& segments, const QString& outputPath,
                                        const std::atomic<bool>& cancelled, bool videoNote,
                                        const std::vector<std::int64_t>& durationsMs);

} // namespace vesk::video_editor
