#include "desktop/video_editor/copy_decoded_frame.h"

#include "desktop/video_editor/video_frame.h"

#include <cstring>

namespace vesk::video_editor {

bool CopyDecodedFrame(const DecodedSample& sample, const VideoPicture& picture, VideoFrame& frame,
                      std::string& error)
{
    const std::uint64_t rowBytes = std::uint64_t{picture.width} * 4;
    const std::uint64_t height = picture.height;
    const std::int64_t stride = sample.pitch ? *sample.pitch : picture.stride;
    const std::uint64_t magnitude = stride < 0 ? static_cast<std::uint64_t>(-stride) : static_cast<std::uint64_t>(stride);
    if (sample.pitch && magnitude < rowBytes) {
        error = "Invalid video row stride";
        return false;
    }
    // A two-dimensional buffer need not pad its last row; a plain one must
    // hold |stride| bytes for every row.
    const std::uint64_t needed = sample.pitch ? (height == 0 ? 0 : (height - 1) * magnitude + rowBytes)
                                              : magnitude * height;
    if (magnitude < rowBytes || sample.bytes.size() < needed) {
        error = "Decoded video buffer is truncated";
        return false;
    }

    frame.width = picture.width;
    frame.height = picture.height;
    frame.bytes.resize(rowBytes * height);
    if (height == 0 || rowBytes == 0) {
        return true;
    }
    const std::uint8_t* first = sample.bytes.data() + (stride < 0 ? (height - 1) * magnitude : 0);
    for (std::uint64_t k = 0; k < height; ++k) {
        const std::uint8_t* row = stride < 0 ? first - k * magnitude : first + k * magnitude;
        std::memcpy(frame.bytes.data() + k * rowBytes, row, rowBytes);
    }
    return true;
}

} // namespace vesk::video_editor
