// Thumbnails of videos made by ffmpeg: which frames, their size and
// orientation, the PNG files as outside readers see them, and that every
// failure or cancellation leaves no picture behind.
#include "desktop/video_editor/thumbnails.h"

#include "desktop/video_editor/video_frame.h"
#include "desktop/video_editor/work_directory.h"
#include "tests/desktop/video_editor/export_fixture.h"
#include "tests/desktop/video_editor/ffmpeg_frames.h"
#include "tests/support/test_build_paths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace vesk::video_editor {
namespace {

using vesk::test::ExportFiles;

// Second k of the colour clip shows red (k mod 8) × 32 + 16 and green
// (k div 8) × 32 + 16, far enough apart to survive compression.
int secondShown(const QImage& image)
{
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    return centre.red() / 32 + 8 * (centre.green() / 32);
}

class Thumbnails : public ExportFiles {
protected:
    // 60 s at 10 frames per second, 64 × 36, a new colour every second,
    // with key frames 25 s apart so every picture decodes forward.
    static QString colourClip()
    {
        return source(QStringLiteral("colours.mp4"),
                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=black:s=64x36:r=10:d=60,format=rgb24,"
                                      "geq=r='mod(floor(T),8)*32+16':g='floor(floor(T)/8)*32+16':b=128"),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"), QStringLiteral("-movflags"), QStringLiteral("+faststart")});
    }

    static QString stillClip(const QString& name, const QString& size)
    {
        return source(name, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("color=c=red:s=%1:r=5:d=0.4").arg(size), QStringLiteral("-c:v"),
                             QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        m_directory = m_work.path();
    }

    JobResult thumbnails(const QString& path, std::uint32_t count)
    {
        const std::atomic<bool> cancelled{false};
        return thumbnails(path, count, cancelled);
    }

    JobResult thumbnails(const QString& path, std::uint32_t count, const std::atomic<bool>& cancelled)
    {
        std::optional<VerifiedSource> verified = openVerifiedSource(path);
        EXPECT_TRUE(verified.has_value()) << path.toStdString();
        if (!verified) {
            return {};
        }
        return GenerateThumbnails(*verified, m_directory, count, cancelled);
    }

    [[nodiscard]] QStringList left() const
    {
        return QDir(m_directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_work;
    QString m_directory;
};

TEST_F(Thumbnails, PicturesAreSpreadEvenlyAndToldApartByColour)
{
    const QString clip = colourClip();
    const JobResult result = thumbnails(clip, 12);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.durationMs, 60000);
    EXPECT_EQ(result.width, 64u);
    EXPECT_EQ(result.height, 36u);
    EXPECT_EQ(result.videoSamples, 0u);
    ASSERT_EQ(result.paths.size(), 12);
    const QString kept = vesk::test::artifactFolder();
    QDir().mkpath(kept);
    for (int i = 0; i < 12; ++i) {
        const QString path = result.paths[i];
        EXPECT_EQ(path, m_directory + QStringLiteral("/frame-%1.png").arg(i));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArrayLiteral("png"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(64, 36));
        EXPECT_EQ(secondShown(image), 5 * i) << path.toStdString();
        QFile::remove(kept + QStringLiteral("/colours-frame-%1.png").arg(i));
        QFile::copy(path, kept + QStringLiteral("/colours-frame-%1.png").arg(i));
    }
    EXPECT_EQ(left().size(), 12);

    const vesk::test::Probe probed = ExportFiles::probe(clip);
    EXPECT_NEAR(double(result.durationMs), probed.format.value(QStringLiteral("duration")).toString().toDouble() * 1000, 1.0);
}

TEST_F(Thumbnails, OnePictureIsTheFirstFrame)
{
    const JobResult result = thumbnails(colourClip(), 1);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    ASSERT_EQ(result.paths, QStringList{m_directory + QStringLiteral("/frame-0.png")});
    EXPECT_EQ(secondShown(QImage(result.paths[0])), 0);
}

TEST_F(Thumbnails, AnEmptyEditAtTheStartGivesTheFirstFrameFirst)
{
    const QString shifted =
        source(QStringLiteral("colours-shifted.mp4"), {QStringLiteral("-itsoffset"), QStringLiteral("1"),
                                                       QStringLiteral("-i"), colourClip(), QStringLiteral("-c"),
                                                       QStringLiteral("copy")});
    const JobResult result = thumbnails(shifted, 4);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.durationMs, 61000);
    ASSERT_EQ(result.paths.size(), 4);
    EXPECT_EQ(secondShown(QImage(result.paths[0])), 0);
    // 15.25 s on the timeline is 14.25 s into the clip.
    EXPECT_EQ(secondShown(QImage(result.paths[1])), 14);
}

TEST_F(Thumbnails, SizeAndOrientation)
{
    struct Case {
        const char* name;
        const char* size;
        const char* rotate;
        QSize expected;
    };
    const Case cases[] = {
        {"landscape.mp4", "1920x1080", nullptr, {240, 136}},
        {"portrait.mp4", "1080x1920", nullptr, {136, 240}},
        {"small.mp4", "200x120", nullptr, {200, 120}},
        {"turned.mp4", "320x180", "rotate=90", {136, 240}},
    };
    for (const Case& c : cases) {
        QString clip;
        if (c.rotate == nullptr) {
            clip = stillClip(QLatin1String(c.name), QLatin1String(c.size));
        } else {
            // Left half red, right half blue, so the turn shows.
            const QString halves =
                source(QStringLiteral("halves.mp4"),
                       {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=red:s=160x180:r=5:d=1,pad=320:180:0:0:blue"), QStringLiteral("-c:v"),
                        QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
            clip = source(QLatin1String(c.name), {QStringLiteral("-i"), halves, QStringLiteral("-c"), QStringLiteral("copy"),
                                                  QStringLiteral("-metadata:s:v:0"), QLatin1String(c.rotate)});
        }
        QTemporaryDir work;
        m_directory = work.path();
        const JobResult result = thumbnails(clip, 2);
        ASSERT_TRUE(result.success) << c.name << ": " << result.errorMessage.toStdString();
        EXPECT_EQ(QSize(int(result.width), int(result.height)), c.expected) << c.name;
        const QImage image(result.paths.value(0));
        EXPECT_EQ(image.size(), c.expected) << c.name;
        if (c.rotate != nullptr) {
            // ffmpeg shows the file turned the same way.
            const auto theirs = vesk::test::ffmpegFrames(
                {QStringLiteral("-i"), clip, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                 QStringLiteral("scale=136:240")},
                136, 240);
            ASSERT_TRUE(theirs.has_value());
            for (const QPoint probe : {QPoint(68, 40), QPoint(68, 200)}) {
                const std::uint8_t* pixel = theirs->front().bytes.data() + (probe.y() * 136 + probe.x()) * 4;
                const QColor ours = image.pixelColor(probe);
                EXPECT_NEAR(ours.red(), pixel[2], 40) << probe.y();
                EXPECT_NEAR(ours.blue(), pixel[0], 40) << probe.y();
            }
        }
    }
}

TEST_F(Thumbnails, EveryPictureIsAnOpaquePng)
{
    const JobResult result = thumbnails(colourClip(), 3);
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    for (const QString& path : result.paths) {
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_FALSE(image.hasAlphaChannel()) << path.toStdString();
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        bool opaque = true;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                opaque = opaque && qAlpha(argb.pixel(x, y)) == 255;
            }
        }
        EXPECT_TRUE(opaque) << path.toStdString();
        bool ok = false;
        QByteArray complaint;
        const QByteArray verdict = run(QStringLiteral("pngcheck"), {path}, &ok, &complaint);
        EXPECT_TRUE(ok) << verdict.toStdString() << complaint.toStdString();
        EXPECT_TRUE(verdict.startsWith("OK:")) << verdict.toStdString();
    }
}

TEST_F(Thumbnails, AnExistingPlannedNameFailsBeforeDecoding)
{
    // Not a video at all: reading it would fail with another text.
    QFile garbage(m_work.filePath(QStringLiteral("source.bin")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a video");
    garbage.close();
    const QString sourcePath = garbage.fileName();
    QTemporaryDir work;
    m_directory = work.path();
    for (const bool asFolder : {false, true}) {
        const QString taken = m_directory + QStringLiteral("/frame-3.png");
        if (asFolder) {
            QFile::remove(taken);
            ASSERT_TRUE(QDir().mkdir(taken));
        } else {
            QFile file(taken);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const JobResult result = thumbnails(sourcePath, 12);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.errorMessage.toStdString(), "Thumbnail output already exists");
        EXPECT_EQ(left(), QStringList{QStringLiteral("frame-3.png")});
    }
    // With three pictures frame-3 is not planned; the garbage is then read.
    QDir(m_directory).rmdir(QStringLiteral("frame-3.png"));
    const JobResult result = thumbnails(sourcePath, 3);
    EXPECT_FALSE(result.success);
    EXPECT_NE(result.errorMessage.toStdString(), "Thumbnail output already exists");
}

TEST_F(Thumbnails, AWorkDirectoryMustBeALocalFolder)
{
    const QString clip = colourClip();
    for (const QString& directory : {QStringLiteral("relative/dir"), m_work.filePath(QStringLiteral("missing"))}) {
        m_directory = directory;
        const JobResult result = thumbnails(clip, 2);
        EXPECT_EQ(result.errorMessage.toStdString(), "Thumbnails require a local output directory");
    }
}

TEST_F(Thumbnails, ASourceEndingEarlyLeavesNoPicture)
{
    const QString clip = colourClip();
    // Cut at the first packet from 40 s on: the index at the front still
    // promises 60 s, the frames end at 40 s.
    bool ok = false;
    const QByteArray packets = run(QStringLiteral("ffprobe"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                    QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                    QStringLiteral("packet=pts_time,pos"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                    clip},
                                   &ok);
    ASSERT_TRUE(ok);
    qint64 cutAt = -1;
    for (const QByteArray& line : packets.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 2 && fields[0].toDouble() >= 40.0 && (cutAt < 0 || fields[1].toLongLong() < cutAt)) {
            cutAt = fields[1].toLongLong();
        }
    }
    ASSERT_GT(cutAt, 0);
    QFile full(clip);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    QFile cut(m_work.filePath(QStringLiteral("cut.mp4")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(full.read(cutAt));
    cut.close();
    QTemporaryDir work;
    m_directory = work.path();
    const JobResult result = thumbnails(cut.fileName(), 12);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage.toStdString(), "Cannot decode all requested thumbnails");
    EXPECT_TRUE(result.paths.isEmpty());
    EXPECT_TRUE(left().isEmpty()) << left().join(u' ').toStdString();
}

TEST_F(Thumbnails, ACancelBetweenPicturesDeletesTheWrittenOnes)
{
    // One key frame: every picture decodes from the start, so the job runs
    // long enough to be cancelled halfway.
    const QString slow = source(QStringLiteral("one-key-frame.mp4"),
                                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=s=160x90:r=30:d=60"), QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                 QStringLiteral("-g"), QStringLiteral("2000"), QStringLiteral("-preset"),
                                 QStringLiteral("ultrafast")});
    std::atomic<bool> cancelled{false};
    std::atomic<bool> sawPictures{false};
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (QFile::exists(m_directory + QStringLiteral("/frame-1.png"))) {
                sawPictures = true;
                cancelled = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const JobResult result = thumbnails(slow, 24, cancelled);
    watcher.join();
    EXPECT_TRUE(sawPictures);
    EXPECT_FALSE(result.success);
    // Seen at the start of a picture, or while one was decoded.
    EXPECT_TRUE(result.errorMessage == QStringLiteral("Thumbnail generation cancelled")
                || result.errorMessage == QStringLiteral("Cannot decode all requested thumbnails"))
        << result.errorMessage.toStdString();
    EXPECT_TRUE(result.paths.isEmpty());
    EXPECT_TRUE(left().isEmpty()) << left().join(u' ').toStdString();
}

TEST(WritePng, RefusesAnExistingNameAndALink)
{
    QTemporaryDir dir;
    VideoFrame frame;
    frame.width = 3;
    frame.height = 2;
    frame.bytes.assign(24, 255);
    const QString path = dir.filePath(QStringLiteral("frame-0.png"));
    std::string error;
    ASSERT_TRUE(WritePngFile(frame, path, error)) << error;
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(2, 1), qRgb(255, 255, 255));
    EXPECT_FALSE(WritePngFile(frame, path, error));
    EXPECT_EQ(error.rfind("Create PNG file (0x", 0), 0u) << error;
    const QString target = dir.filePath(QStringLiteral("elsewhere.png"));
    const QString link = dir.filePath(QStringLiteral("frame-1.png"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(WritePngFile(frame, link, error));
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
} // namespace vesk::video_editor
