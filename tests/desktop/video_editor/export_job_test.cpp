// A real export run by the job machinery on the engine's messenger, and
// cancelled while it encodes.
#include "desktop/video_editor/export_video.h"
#include "desktop/video_editor/work_directory.h"
#include "tests/desktop/video_editor/export_fixture.h"
#include "tests/desktop/video_editor/video_editor_fixture.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace vesk::video_editor::test {
namespace {

// Work whose export is the real one; the rest is not asked for here.
class ExportingOperations : public VideoEditorOperations {
public:
    JobResult exportVideo(const VerifiedSource& source, const QString& outputPath, const EditOptions& options,
                          const std::atomic<bool>& cancelled) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_output = outputPath;
        }
        JobResult result = ExportVideo(source, outputPath, options, cancelled);
        const std::lock_guard lock(m_mutex);
        m_message = result.errorMessage;
        m_done = true;
        return result;
    }
    JobResult generateThumbnails(const VerifiedSource&, const QString&, std::uint32_t,
                                 const std::atomic<bool>&) override
    {
        return {};
    }
    JobResult saveRecording(const VerifiedSource&, const QStringList&, const QString&, const std::atomic<bool>&,
                            bool) override
    {
        return {};
    }

    QString output() const
    {
        const std::lock_guard lock(m_mutex);
        return m_output;
    }
    bool done(QString* message) const
    {
        const std::lock_guard lock(m_mutex);
        *message = m_message;
        return m_done;
    }

private:
    mutable std::mutex m_mutex;
    QString m_output;
    QString m_message;
    bool m_done = false;
};

using ExportJobTest = VideoEditorFixture;

TEST_F(ExportJobTest, CancelMidExportAnswersCancelledAndLeavesNoFile)
{
    bool made = false;
    vesk::test::ExportFiles::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=1280x720:rate=30:duration=20"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=20"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
         QStringLiteral("-f"), QStringLiteral("mp4"), m_source},
        &made);
    ASSERT_TRUE(made);
    const auto work = std::make_shared<ExportingOperations>();
    makeChannel([work](VideoEditorChannelOptions& options) { options.operations = work; });

    const auto pending = start(QStringLiteral("export"), job(QStringLiteral("e1")));
    // The encoder has begun once the output exists; the range's sound is
    // in a file without a name, so nothing else is in the folder.
    ASSERT_TRUE(vesk::test::waitUntil([&] { return !work->output().isEmpty() && QFileInfo::exists(work->output()); },
                                      std::chrono::seconds(60)));
    const QString folder = QFileInfo(work->output()).path();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("output.mp4")});
    QString message;
    EXPECT_FALSE(work->done(&message));

    const ChannelAnswer cancelled = call(QStringLiteral("cancel"), QVariantMap{{QStringLiteral("requestId"), QStringLiteral("e1")}});
    EXPECT_EQ(cancelled.kind, ChannelAnswer::Kind::Success);
    expectError(pending->wait(), "cancelled", "Video processing was cancelled");
    ASSERT_TRUE(vesk::test::waitUntil([&] { return work->done(&message); }));
    EXPECT_EQ(message, QStringLiteral("Video editing cancelled"));
    EXPECT_FALSE(QFileInfo::exists(work->output()));
    EXPECT_TRUE(vesk::test::waitUntil([this] { return workDirectories().isEmpty(); }));
}

} // namespace
} // namespace vesk::video_editor::test
