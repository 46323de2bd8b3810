#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vesk::video_editor {

struct VideoFrame;
struct VideoPicture;

// A decoded picture as the decoder hands it over: the buffer, lowest
// address first, and, for a buffer with two-dimensional layout, its own row
// pitch. Without a pitch the picture's stride applies. A negative pitch or
// stride means the rows lie bottom-up in the buffer.
struct DecodedSample {
    std::span<const std::uint8_t> bytes;
    std::optional<std::int32_t> pitch;
};

// Copies the sample into frame as a tightly packed picture of the decoded
// size. Fails, with frame untouched, with "Invalid video row stride" when a
// pitch is shorter than a row, and with "Decoded video buffer is truncated"
// when a stride is shorter than a row or the buffer does not hold every row.
bool CopyDecodedFrame(const DecodedSample& sample, const VideoPicture& picture, VideoFrame& frame,
                      std::string& error);

} // namespace vesk::video_editor
