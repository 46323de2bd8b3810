#pragma once

#include <cstdint>
#include <vector>

namespace vesk::video_editor {

// A picture as the editor moves it around: width × height pixels, rows top
// to bottom without padding, each pixel blue, green, red, then a fourth
// byte (the decoder's BGRX layout; the renderer writes 255 there).
struct VideoFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// What the picture side needs of the decoding source: the decoded frame
// size, the rotation the file declares (0, 90, 180 or 270, clockwise to
// show), the pixel aspect and the signed row stride of decoded buffers.
// The decoding source carries these fields under the same names.
struct VideoPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rotation = 0;
    std::uint32_t pixel_aspect_numerator = 1;
    std::uint32_t pixel_aspect_denominator = 1;
    std::int32_t stride = 0;
};

} // namespace vesk::video_editor
