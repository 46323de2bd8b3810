// Decoded frames from the ffmpeg command line, in the decoder's layout
// (tightly packed BGRX through -pix_fmt bgra), for tests and benchmarks.
#pragma once

#include "desktop/video_editor/video_frame.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::test {

// Runs ffmpeg with inputArguments, then "-pix_fmt bgra -f rawvideo -", and
// cuts standard output into width × height frames. Nothing when ffmpeg
// fails or leaves a partial frame.
[[nodiscard]] std::optional<std::vector<video_editor::VideoFrame>>
ffmpegFrames(const QStringList& inputArguments, std::uint32_t width, std::uint32_t height);

// count frames of ffmpeg's testsrc2 pattern at width × height, 30 per second.
[[nodiscard]] std::optional<std::vector<video_editor::VideoFrame>> testPattern(std::uint32_t width,
                                                                                std::uint32_t height, int count);

// Runs frames (all of one size) through an ffmpeg filter chain and returns
// its output frames of outWidth × outHeight.
[[nodiscard]] std::optional<std::vector<video_editor::VideoFrame>>
ffmpegFilter(const std::vector<video_editor::VideoFrame>& frames, const QString& filter, std::uint32_t outWidth,
             std::uint32_t outHeight);

// Writes frames one after the other to path as raw BGRA video.
bool writeRawFrames(const std::vector<video_editor::VideoFrame>& frames, const QString& path);

} // namespace vesk::test
