#include "desktop/video_editor/copy_decoded_frame.h"
#include "desktop/video_editor/video_frame.h"
#include "tests/desktop/video_editor/render_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk::video_editor {
namespace {

// A buffer of rows `gap` bytes apart; row k holds bytes (k · 16 + byte) for
// the picture's row k from the top, laid bottom-up when bottomUp is set.
std::vector<std::uint8_t> rows(std::uint32_t width, std::uint32_t height, std::size_t gap, bool bottomUp)
{
    std::vector<std::uint8_t> buffer(gap * height, 0xEE);
    for (std::uint32_t k = 0; k < height; ++k) {
        const std::size_t at = (bottomUp ? height - 1 - k : k) * gap;
        for (std::uint32_t b = 0; b < width * 4; ++b) {
            buffer[at + b] = static_cast<std::uint8_t>(k * 16 + b);
        }
    }
    return buffer;
}

std::vector<std::uint8_t> packed(std::uint32_t width, std::uint32_t height)
{
    return rows(width, height, std::size_t{width} * 4, false);
}

struct CopyCase {
    const char* name;
    std::size_t gap;       // bytes between rows in the buffer
    bool bottomUp;
    std::int32_t stride;   // the picture's stride
    std::optional<std::int32_t> pitch;
    std::size_t trim;      // bytes cut off the buffer's end
    const char* error;     // nullptr: copied upright
};

TEST(CopyDecodedFrame, CopiesUprightOrFailsWithItsMessage)
{
    const std::uint32_t w = 5;
    const std::uint32_t h = 3;
    const CopyCase cases[] = {
        {"tightly packed", 20, false, 20, std::nullopt, 0, nullptr},
        {"padded rows", 32, false, 32, std::nullopt, 0, nullptr},
        {"negative stride is bottom-up", 20, true, -20, std::nullopt, 0, nullptr},
        {"negative padded stride", 24, true, -24, std::nullopt, 0, nullptr},
        {"stride shorter than a row", 20, false, 16, std::nullopt, 0, "Decoded video buffer is truncated"},
        {"negative stride shorter than a row", 20, false, -19, std::nullopt, 0, "Decoded video buffer is truncated"},
        {"buffer one byte short", 20, false, 20, std::nullopt, 1, "Decoded video buffer is truncated"},
        {"padded buffer without its last padding", 32, false, 32, std::nullopt, 12,
         "Decoded video buffer is truncated"},
        {"pitch of a two-dimensional buffer", 28, false, 20, 28, 0, nullptr},
        {"pitch without last-row padding", 28, false, 20, 28, 8, nullptr},
        {"negative pitch", 28, true, 20, -28, 8, nullptr},
        {"pitch shorter than a row", 20, false, 20, 19, 0, "Invalid video row stride"},
        {"negative pitch shorter than a row", 20, false, 20, -16, 0, "Invalid video row stride"},
        {"pitch past the buffer", 28, false, 20, 28, 9, "Decoded video buffer is truncated"},
        {"the most negative stride", 20, false, std::numeric_limits<std::int32_t>::min(), std::nullopt, 0,
         "Decoded video buffer is truncated"},
        {"the most negative pitch", 20, false, 20, std::numeric_limits<std::int32_t>::min(), 0,
         "Decoded video buffer is truncated"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> buffer = rows(w, h, c.gap, c.bottomUp);
        buffer.resize(buffer.size() - c.trim);
        VideoPicture p = test::picture(w, h);
        p.stride = c.stride;
        VideoFrame frame;
        frame.bytes = {1, 2, 3};
        std::string error;
        const bool copied = CopyDecodedFrame({buffer, c.pitch}, p, frame, error);
        if (c.error) {
            EXPECT_FALSE(copied);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(frame.bytes, (std::vector<std::uint8_t>{1, 2, 3}));
        } else {
            ASSERT_TRUE(copied) << error;
            EXPECT_EQ(frame.width, w);
            EXPECT_EQ(frame.height, h);
            EXPECT_EQ(frame.bytes, packed(w, h));
        }
    }
}

TEST(CopyDecodedFrame, ReusesTheFrameBuffer)
{
    const std::vector<std::uint8_t> buffer = packed(64, 48);
    VideoFrame frame;
    std::string error;
    ASSERT_TRUE(CopyDecodedFrame({buffer, std::nullopt}, test::picture(64, 48), frame, error));
    const std::uint8_t* storage = frame.bytes.data();
    ASSERT_TRUE(CopyDecodedFrame({buffer, std::nullopt}, test::picture(64, 48), frame, error));
    EXPECT_EQ(frame.bytes.data(), storage);
    EXPECT_EQ(frame.bytes, buffer);
}

} // namespace
} // namespace vesk::video_editor
