// Still pictures spread evenly over a video, for a trim timeline or a chat
// preview: each decoded by one seek and a short forward read, rendered
// upright and small, and written as an opaque PNG into the job's private
// work directory. On any failure or cancellation no picture is left.
#pragma once

#include "desktop/video_editor/job_result.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

namespace vesk::video_editor {

struct VerifiedSource;
struct VideoFrame;

// Pictures frame-0.png … frame-<count − 1>.png (count clamped to 1 … 24) in
// workDirectory, at i × duration ÷ count. On success `paths` lists them in
// order; durationMs is the source's length, width × height the pictures'
// size (filled on failure too).
[[nodiscard]] JobResult GenerateThumbnails(const VerifiedSource& source, const QString& workDirectory,
                                           std::uint32_t count, const std::atomic<bool>& cancelled);

// Writes frame (B, G, R, 255 per pixel) as an opaque PNG into a new file at
// path: created here, exclusively and without following a link, so an
// existing name fails. On failure error names the step.
bool WritePngFile(const VideoFrame& frame, const QString& path, std::string& error);

} // namespace vesk::video_editor
