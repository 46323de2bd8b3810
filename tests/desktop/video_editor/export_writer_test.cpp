// The encoder's picture input: packed frames whose last row ends right at
// an inaccessible page, so any read past the frame faults. The address
// sanitizer cannot see such reads: the converter's vector loops are not
// instrumented.
#include "desktop/video_editor/export_writer.h"
#include "desktop/video_editor/video_frame.h"
#include "tests/desktop/video_editor/export_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vesk::test {
namespace {

using video_editor::ExportStreams;
using video_editor::ExportWriter;
using video_editor::VideoFrame;

// A frame of width × some even height no taller than 512 whose bytes end at
// a page boundary, the page after them made inaccessible until destruction.
class GuardedFrame {
public:
    explicit GuardedFrame(std::uint32_t width)
    {
        const auto page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t row = std::size_t(width) * 4;
        frame.width = width;
        frame.bytes.assign(row * 512 + 3 * page, 0x80);
        const auto start = reinterpret_cast<std::uintptr_t>(frame.bytes.data());
        for (std::uint32_t height = 2; height <= 512; height += 2) {
            if ((start + row * height) % page == 0) {
                frame.height = height;
                break;
            }
        }
        if (frame.height == 0) {
            return;
        }
        m_guard = frame.bytes.data() + row * frame.height;
        if (mprotect(m_guard, page, PROT_NONE) != 0) {
            m_guard = nullptr;
        }
    }
    ~GuardedFrame()
    {
        if (m_guard != nullptr) {
            mprotect(m_guard, std::size_t(sysconf(_SC_PAGESIZE)), PROT_READ | PROT_WRITE);
        }
    }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;

    [[nodiscard]] bool guarded() const { return m_guard != nullptr; }

    VideoFrame frame;

private:
    std::uint8_t* m_guard = nullptr;
};

using ExportWriterTest = ExportFiles;

// The narrow widths are the ones whose rows are shorter than the
// converter's block; the wide one checks an ordinary size still encodes.
TEST_F(ExportWriterTest, PackedFramesAreEncodedWithoutReadingPastTheirEnd)
{
    for (const std::uint32_t width : {2u, 6u, 198u}) {
        GuardedFrame guarded(width);
        ASSERT_TRUE(guarded.guarded()) << width;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.mp4"));
        ExportStreams streams;
        streams.width = width;
        streams.height = guarded.frame.height;
        streams.videoBitRate = 200'000;
        ExportWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, streams, error)) << error;
        const std::int64_t frameTime = 333'333;
        for (std::int64_t index = 0; index < 3; ++index) {
            ASSERT_TRUE(writer.writeVideo(guarded.frame, index * frameTime, frameTime, error)) << width << " " << error;
        }
        ASSERT_TRUE(writer.finish(error)) << error;

        const Probe probe = ExportFiles::probe(path);
        ASSERT_EQ(probe.videoStreams.size(), 1u) << width;
        EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("width")).toInt(), int(width));
        EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("height")).toInt(), int(guarded.frame.height));
        EXPECT_EQ(probe.videoTimes.size(), 3u) << width;
    }
}

} // namespace
} // namespace vesk::test
