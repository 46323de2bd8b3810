// The export of one edited video: the selected range of the verified source
// decoded, every kept frame rendered through the edit transform, and H.264
// video with, when the source has sound and it is not muted, AAC audio
// encoded into a new MP4 file. Runs on the job's worker thread and watches
// the job's flag; whatever ends it short deletes the partial file.
#pragma once

#include "desktop/video_editor/job_result.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk::video_editor {

struct EditOptions;
struct VerifiedSource;

// The parameters an export derives from its options and source.
struct ExportPlan {
    int profile = 0;
    std::int64_t start = 0; // S, 100 ns
    std::int64_t end = 0;   // T
    double speed = 1;
    double volume = 1;
    std::int64_t length = 0; // L = round((T − S) ÷ speed)
    double frameRate = 30;   // F
    bool constantRate = false;
    double spacingRate = 60;
};

// The checks and derived values of an export for a source of duration D
// (100 ns) and frame rate numerator ÷ denominator: the plan, or the failure
// text ("Invalid chat video profile", "Invalid selected video range", "The
// selected video range is empty").
[[nodiscard]] std::optional<ExportPlan> PlanExport(const EditOptions& options, std::int64_t duration,
                                                   std::uint32_t rateNumerator, std::uint32_t rateDenominator,
                                                   std::string& error);

// The video bitrate (bits/s) and AAC average bytes per second of a plan
// for an output of width × height.
[[nodiscard]] std::int64_t ExportVideoBitRate(const ExportPlan& plan, bool videoNote, std::uint32_t width,
                                              std::uint32_t height);
[[nodiscard]] std::int64_t ExportAudioBytesPerSecond(const ExportPlan& plan, bool videoNote);

// How the machine's work is spread; measured choices, not options.
struct ExportTuning {
    std::string preset = "veryfast";
    // Renderer threads (0: one per hardware thread) and encoder threads
    // (0: the encoder's own choice).
    unsigned renderThreads = 0;
    int encoderThreads = 0;
};

// On success `paths` holds outputPath and width, height, durationMs and
// videoSamples are set; otherwise errorMessage, and no output file.
[[nodiscard]] JobResult ExportVideo(const VerifiedSource& source, const QString& outputPath,
                                    const EditOptions& options, const std::atomic<bool>& cancelled,
                                    const ExportTuning& tuning = {});

} // namespace vesk::video_editor
