// Joining recorded segments made by ffmpeg, read back with ffprobe: sums of
// lengths, the first segment's size, the note format, trimming, refused
// segment lists, cancellation and outside input of every shape, never
// leaving a partial output or a staging folder behind.
#include "desktop/video_editor/recording_join.h"

#include "tests/desktop/video_editor/export_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace vesk::video_editor {
namespace {

using vesk::test::ExportFiles;
using vesk::test::Probe;

class RecordingJoin : public ExportFiles {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        m_output = m_work.filePath(QStringLiteral("output.mp4"));
    }

    // testsrc2 of size at rate for seconds, H.264 unless codec says
    // otherwise, with a sine at sampleRate unless it is 0.
    static QString segment(const QString& name, const QString& size, int rate, double seconds, int sampleRate = 48000,
                           const QString& codec = QStringLiteral("libx264"))
    {
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
        if (sampleRate > 0) {
            arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                      << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(sampleRate).arg(seconds)
                      << QStringLiteral("-c:a") << QStringLiteral("aac");
        }
        arguments << QStringLiteral("-c:v") << codec << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        return source(name, arguments);
    }

    static QString plainSegment(int index)
    {
        return segment(QStringLiteral("plain-%1.mp4").arg(index), QStringLiteral("160x90"), 30, index == 0 ? 1.0 : 0.5);
    }

    static double seconds(const Probe& probe)
    {
        return probe.format.value(QStringLiteral("duration")).toString().toDouble();
    }

    [[nodiscard]] QStringList left() const
    {
        return QDir(m_work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    JobResult save(const QStringList& segments, bool videoNote)
    {
        const std::atomic<bool> cancelled{false};
        return SaveRecording(segments, m_output, cancelled, videoNote);
    }

    QTemporaryDir m_work;
    QString m_output;
};

TEST_F(RecordingJoin, TwoSegmentsLastTheirSumAtTheFirstOnesSize)
{
    const JobResult result = save({plainSegment(0), plainSegment(1)}, false);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.paths, QStringList{m_output});
    EXPECT_EQ(result.width, 160u);
    EXPECT_EQ(result.height, 90u);
    EXPECT_NEAR(double(result.durationMs), 1500.0, 30.0);
    const Probe probe = ExportFiles::probe(m_output);
    ASSERT_EQ(probe.videoStreams.size(), 1u);
    ASSERT_EQ(probe.audioStreams.size(), 1u);
    EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("width")).toInt(), 160);
    EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("height")).toInt(), 90);
    EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("profile")).toString(), QStringLiteral("Constrained Baseline"));
    EXPECT_EQ(probe.audioStreams[0].value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    EXPECT_EQ(probe.audioStreams[0].value(QStringLiteral("channels")).toInt(), 2);
    EXPECT_NEAR(seconds(probe), 1.5, 0.05);
    EXPECT_EQ(probe.videoTimes.size(), 45u);
    EXPECT_EQ(left(), QStringList{QStringLiteral("output.mp4")});
}

TEST_F(RecordingJoin, ThreeNoteSegmentsGiveASquareConstantRateNote)
{
    const QString third = segment(QStringLiteral("third.mp4"), QStringLiteral("90x160"), 24, 0.5);
    const JobResult result = save({plainSegment(0), plainSegment(1), third}, true);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.width, 360u);
    EXPECT_EQ(result.height, 360u);
    const Probe probe = ExportFiles::probe(m_output);
    ASSERT_EQ(probe.videoStreams.size(), 1u);
    EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("width")).toInt(), 360);
    EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("height")).toInt(), 360);
    EXPECT_EQ(probe.videoStreams[0].value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30/1"));
    ASSERT_GE(probe.videoTimes.size(), 2u);
    for (std::size_t i = 1; i < probe.videoTimes.size(); ++i) {
        EXPECT_NEAR(probe.videoTimes[i] - probe.videoTimes[i - 1], 1.0 / 30, 0.002) << i;
    }
    EXPECT_NEAR(seconds(probe), 2.0, 0.1);
    // The staging folder and its 0.mp4 … 2.mp4 are gone.
    EXPECT_EQ(left(), QStringList{QStringLiteral("output.mp4")});
}

TEST_F(RecordingJoin, ANoteSegmentLongerThanItsExportIsTrimmed)
{
    // Composed as notes with the exports' lengths: 1 s and 0.5 s segments
    // given 600 ms and 500 ms.
    const std::atomic<bool> cancelled{false};
    const JobResult result =
        ComposeSegments({plainSegment(0), plainSegment(1)}, m_output, cancelled, true, {600, 500});
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.durationMs, 1100);
    const Probe probe = ExportFiles::probe(m_output);
    EXPECT_NEAR(seconds(probe), 1.1, 0.05);
    EXPECT_EQ(probe.videoTimes.size(), 33u);
    // Without the note flag nothing is trimmed.
    QFile::remove(m_output);
    const JobResult whole = ComposeSegments({plainSegment(0), plainSegment(1)}, m_output, cancelled, false, {600, 500});
    ASSERT_TRUE(whole.success) << whole.errorMessage.toStdString();
    EXPECT_NEAR(double(whole.durationMs), 1500.0, 30.0);
}

TEST_F(RecordingJoin, UnavailableSegmentsAreRefused)
{
    const QString good = plainSegment(0);
    const QString folder = m_work.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = m_work.filePath(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(good, link));
    const QString cases[] = {m_output, folder, m_work.filePath(QStringLiteral("missing.mp4")), link,
                             QStringLiteral("relative.mp4")};
    for (const QString& bad : cases) {
        for (const bool note : {false, true}) {
            const JobResult result = save({good, bad}, note);
            EXPECT_FALSE(result.success);
            EXPECT_EQ(result.errorMessage.toStdString(), "Unavailable recording segment")
                << bad.toStdString() << " note " << note;
            EXPECT_EQ(left(), (QStringList{QStringLiteral("folder"), QStringLiteral("link.mp4")}))
                << bad.toStdString() << " note " << note;
        }
    }
}

TEST_F(RecordingJoin, AnExistingOutputOrABadCountFailsBeforeAnyWork)
{
    const QString good = plainSegment(0);
    const QStringList sixtyFive(65, good);
    for (const bool note : {false, true}) {
        const char* expected = note ? "Invalid or cancelled recording segments" : "Invalid recording segments";
        EXPECT_EQ(save({good}, note).errorMessage.toStdString(), expected);
        EXPECT_EQ(save(sixtyFive, note).errorMessage.toStdString(), expected);
        QFile existing(m_output);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();
        EXPECT_EQ(save({good, good}, note).errorMessage.toStdString(), expected);
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), QByteArrayLiteral("kept"));
        existing.close();
        EXPECT_EQ(left(), QStringList{QStringLiteral("output.mp4")});
        QFile::remove(m_output);
    }
    // A note that is already cancelled does nothing either.
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(SaveRecording({good, good}, m_output, cancelled, true).errorMessage.toStdString(),
              "Invalid or cancelled recording segments");
    EXPECT_TRUE(left().isEmpty());
}

TEST_F(RecordingJoin, ACancelWhileEncodingDeletesTheOutput)
{
    const QString longer = segment(QStringLiteral("longer.mp4"), QStringLiteral("320x240"), 30, 6.0);
    std::atomic<bool> cancelled{false};
    std::atomic<bool> sawOutput{false};
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            if (QFile::exists(m_output)) {
                sawOutput = true;
                cancelled = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const JobResult result = SaveRecording({longer, longer, longer}, m_output, cancelled, false);
    watcher.join();
    EXPECT_TRUE(sawOutput);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage.toStdString(), "Recording save failed");
    EXPECT_TRUE(left().isEmpty()) << left().join(u' ').toStdString();
}

TEST_F(RecordingJoin, AFailedNoteExportEndsTheJobWithItsText)
{
    const QString soundOnly = source(QStringLiteral("sound-only.mp4"),
                                     {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=0.5"), QStringLiteral("-c:a"),
                                      QStringLiteral("aac")});
    const JobResult result = save({plainSegment(0), soundOnly, plainSegment(1)}, true);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage.toStdString(), "Video stream is unavailable");
    EXPECT_TRUE(result.paths.isEmpty());
    EXPECT_TRUE(left().isEmpty()) << left().join(u' ').toStdString();
}

TEST_F(RecordingJoin, SegmentsOfEveryShapeAreJoined)
{
    // Other sizes, codecs, frame rates, sample rates, and one without sound.
    const QStringList segments{
        segment(QStringLiteral("wide.mp4"), QStringLiteral("160x90"), 25, 0.8, 44100),
        segment(QStringLiteral("big-mpeg4.mp4"), QStringLiteral("320x240"), 15, 0.6, 0, QStringLiteral("mpeg4")),
        segment(QStringLiteral("tall.mp4"), QStringLiteral("90x160"), 60, 0.5, 22050),
    };
    const JobResult result = save(segments, false);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.width, 160u);
    EXPECT_EQ(result.height, 90u);
    const Probe probe = ExportFiles::probe(m_output);
    EXPECT_NEAR(seconds(probe), 1.9, 0.08);
    ASSERT_EQ(probe.audioStreams.size(), 1u);
    EXPECT_NEAR(probe.audioStreams[0].value(QStringLiteral("duration")).toString().toDouble(), 1.9, 0.08);
    // The silent segment is silent; the others sound.
    const std::vector<std::int16_t> sound = decodedAudio(m_output);
    EXPECT_GT(vesk::test::rms(sound, 9600, 33600), 1000.0);
    EXPECT_LT(vesk::test::rms(sound, 43200, 64800), 50.0);
    EXPECT_GT(vesk::test::rms(sound, 72000, 86400), 1000.0);
}

TEST_F(RecordingJoin, SegmentsThatAreNoVideoAreRefusedWithoutOutput)
{
    const QString good = plainSegment(0);
    const QString soundOnly = source(QStringLiteral("sound-only.mp4"),
                                     {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=0.5"), QStringLiteral("-c:a"),
                                      QStringLiteral("aac")});
    const QString image = source(QStringLiteral("still.png"), {QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                               QStringLiteral("-i"), QStringLiteral("color=c=red:s=32x32"),
                                                               QStringLiteral("-frames:v"), QStringLiteral("1")});
    const QString empty = m_work.filePath(QStringLiteral("empty.mp4"));
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString& bad : {soundOnly, image, empty}) {
        const JobResult result = save({good, bad}, false);
        EXPECT_FALSE(result.success) << bad.toStdString();
        EXPECT_TRUE(result.errorMessage.startsWith(QStringLiteral("open recording: ")))
            << bad.toStdString() << ": " << result.errorMessage.toStdString();
        EXPECT_EQ(left(), QStringList{QStringLiteral("empty.mp4")}) << bad.toStdString();
    }
    const JobResult note = save({good, empty}, true);
    EXPECT_FALSE(note.success);
    EXPECT_FALSE(note.errorMessage.isEmpty());
    EXPECT_EQ(left(), QStringList{QStringLiteral("empty.mp4")});
}

TEST_F(RecordingJoin, SixtyFourOneFrameSegments)
{
    const QString one = source(QStringLiteral("one-frame.mp4"),
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=64x48:rate=30"), QStringLiteral("-frames:v"),
                                QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    const JobResult result = save(QStringList(64, one), false);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    // Each lasts what its container says (a frame's length, rounded by the
    // muxer), and the join shows that time at 30 frames per second.
    const double each = seconds(ExportFiles::probe(one));
    EXPECT_NEAR(double(result.durationMs), 64 * each * 1000, 2.0);
    const Probe probe = ExportFiles::probe(m_output);
    EXPECT_EQ(double(probe.videoTimes.size()), std::ceil(64 * each * 30 - 1e-6));
    EXPECT_GE(probe.videoTimes.size(), 64u);
    EXPECT_EQ(left(), QStringList{QStringLiteral("output.mp4")});
}

} // namespace
} // namespace vesk::video_editor
