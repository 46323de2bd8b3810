// The decoding source on files written by ffmpeg, compared with ffmpeg's
// own decoding, and the anchoring rule on records built here.
#include "desktop/video_editor/video_reader.h"

#include "tests/desktop/video_editor/ffmpeg_frames.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <tuple>

namespace vesk::video_editor {
namespace {

class VideoReaderFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { s_dir = new QTemporaryDir; }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
        s_made.clear();
    }

    // ffmpeg arguments → a file in the suite's folder, made once.
    static QString file(const QString& name, const QStringList& arguments)
    {
        if (s_made.count(name) != 0) {
            return s_made[name];
        }
        QProcess ffmpeg;
        QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
        all << arguments << s_dir->filePath(name);
        ffmpeg.start(QStringLiteral("ffmpeg"), all);
        const bool ok = ffmpeg.waitForStarted() && ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
        EXPECT_TRUE(ok) << name.toStdString() << ": " << ffmpeg.readAllStandardError().toStdString();
        s_made[name] = ok ? s_dir->filePath(name) : QString();
        return s_made[name];
    }

    static QStringList pattern(const QString& size, double seconds, const QStringList& encode)
    {
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=%1:rate=30:duration=%2").arg(size).arg(seconds)};
        return arguments << encode;
    }

    static QStringList h264(const QStringList& more = {})
    {
        QStringList arguments{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuv420p")};
        return arguments << more;
    }

    static QStringList turnedCopy(const QString& source, const QString& rotate)
    {
        return {QStringLiteral("-i"), source, QStringLiteral("-c"), QStringLiteral("copy"),
                QStringLiteral("-metadata:s:v:0"), rotate};
    }

    static QString plain() { return file(QStringLiteral("plain.mp4"), pattern(QStringLiteral("320x240"), 2, h264())); }

    static QTemporaryDir* s_dir;
    static std::map<QString, QString> s_made;
};

QTemporaryDir* VideoReaderFiles::s_dir = nullptr;
std::map<QString, QString> VideoReaderFiles::s_made;

struct Opened {
    bool ok = false;
    std::string error;
};

Opened open(VideoReader& reader, const QString& path, bool audio = false)
{
    Opened opened;
    opened.ok = OpenVideoReader(reader, path, audio, opened.error);
    return opened;
}

DecodedVideoFrame firstFrame(VideoReader& reader)
{
    DecodedVideoFrame frame;
    std::string error;
    EXPECT_EQ(reader.readVideoFrame(frame, error), VideoReader::Read::Frame) << error;
    return frame;
}

// Largest difference of a colour channel; the fourth byte must be 255.
int largestDifference(const VideoFrame& ours, const VideoFrame& theirs)
{
    if (ours.width != theirs.width || ours.height != theirs.height || ours.bytes.size() != theirs.bytes.size()) {
        return 1000;
    }
    int largest = 0;
    for (std::size_t i = 0; i < ours.bytes.size(); ++i) {
        if (i % 4 == 3) {
            if (ours.bytes[i] != 255) {
                return 1000;
            }
            continue;
        }
        largest = std::max(largest, std::abs(int(ours.bytes[i]) - int(theirs.bytes[i])));
    }
    return largest;
}

TEST_F(VideoReaderFiles, AnEmptyEditPlacesTheFirstFrameLater)
{
    const QString source = plain();
    const QString shifted = file(QStringLiteral("shifted.mp4"),
                                 {QStringLiteral("-itsoffset"), QStringLiteral("1"), QStringLiteral("-i"), source,
                                  QStringLiteral("-c"), QStringLiteral("copy")});
    for (const auto& [path, start] : {std::pair{source, std::int64_t(0)}, std::pair{shifted, std::int64_t(10'000'000)}}) {
        VideoReader reader;
        const Opened opened = open(reader, path);
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_EQ(reader.layout.video.edit_start, start);
        EXPECT_EQ(firstFrame(reader).presentation_time, start);
        EXPECT_EQ(reader.width, 320u);
        EXPECT_EQ(reader.height, 240u);
        EXPECT_EQ(reader.stride, 320 * 4);
        EXPECT_EQ(reader.frame_rate_numerator, 30u);
        EXPECT_EQ(reader.frame_rate_denominator, 1u);
        EXPECT_FALSE(reader.original_required);
        EXPECT_GE(reader.duration, 20'000'000 + start);
    }
}

TEST_F(VideoReaderFiles, TwoVideoTracksAnchorToTheDeliveringStream)
{
    const QString path = file(QStringLiteral("two.mp4"),
                              {QStringLiteral("-i"), plain(), QStringLiteral("-map"), QStringLiteral("0:v"),
                               QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-c"),
                               QStringLiteral("copy")});
    VideoReader reader;
    const Opened opened = open(reader, path);
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_EQ(reader.layout.tracks.size(), 2u);
    EXPECT_EQ(reader.layout.video.first_sample_offset, reader.layout.tracks[0].first_sample_offset);
    EXPECT_EQ(firstFrame(reader).presentation_time, 0);
}

// A file of two first samples and records pointing at them.
class Anchoring : public testing::Test {
protected:
    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 1, 2, 3, 4, 9, 9, 9, 9};
    MemoryByteSource file{{bytes.data(), bytes.size()}};

    static MovieTrack record(std::uint64_t offset, std::int64_t editStart)
    {
        MovieTrack track;
        track.handler = FourCc("vide");
        track.has_samples = true;
        track.first_sample_size = 4;
        track.first_sample_offset = offset;
        track.edit_start = editStart;
        track.end = editStart + 10'000'000;
        return track;
    }
};

TEST_F(Anchoring, TellsTracksApartByTheirFirstSample)
{
    struct Case {
        const char* name;
        std::vector<MovieTrack> tracks;
        std::uint32_t streams;
        std::uint32_t ordinal;
        std::vector<std::uint8_t> sample;
        const char* error;
        std::uint64_t matchedOffset;
    };
    const Case cases[] = {
        {"SameTimelines", {record(0, 0), record(4, 0)}, 1, 0, {1, 2, 3, 4}, nullptr, 4},
        {"DifferentEdits", {record(0, 0), record(4, 5'000'000)}, 1, 0, {1, 2, 3, 4},
         "Cannot distinguish overlapping movie track timelines", 0},
        {"NoMatch", {record(0, 0), record(4, 0)}, 1, 0, {7, 7, 7, 7},
         "Cannot match the selected movie track to its container timeline", 0},
        // As many streams as tracks: the delivering stream's ordinal decides.
        {"ByOrdinal", {record(0, 0), record(8, 5'000'000)}, 2, 1, {9, 9, 9, 9}, nullptr, 8},
        {"OrdinalWithOtherBytes", {record(0, 0), record(8, 0)}, 2, 1, {1, 2, 3, 4},
         "Cannot match the selected movie track to its container timeline", 0},
        {"ShortReadIsNoMatch", {record(10, 0), record(0, 0)}, 1, 0, {9, 9, 1, 2}, 
         "Cannot match the selected movie track to its container timeline", 0},
        {"EmptySample", {record(0, 0), record(4, 0)}, 1, 0, {}, "Invalid encoded movie sample", 0},
    };
    for (const Case& c : cases) {
        MovieLayout layout;
        layout.tracks = c.tracks;
        AnchorSample sample;
        sample.timestamp = 2'000'000;
        sample.bytes = c.sample;
        sample.stream_count = c.streams;
        sample.stream_ordinal = c.ordinal;
        MovieTrack slot;
        std::string error;
        const bool ok = AnchorTrack(layout, FourCc("vide"), sample, file, slot, error);
        if (c.error != nullptr) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(error, c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(ok) << c.name << ": " << error;
        EXPECT_EQ(slot.first_sample_offset, c.matchedOffset) << c.name;
        EXPECT_EQ(slot.timeline_offset, 2'000'000 - slot.edit_start) << c.name;
    }
}

TEST_F(Anchoring, OneTrackIsTakenWithoutComparing)
{
    MovieLayout layout;
    MovieTrack track = record(0, 10'000'000);
    track.edit_media_time = 1'000'000;
    track.composition_offset = 666'667;
    layout.tracks = {track};
    AnchorSample sample;
    sample.timestamp = 666'667;
    sample.bytes = {5};
    MovieTrack slot;
    std::string error;
    ASSERT_TRUE(AnchorTrack(layout, FourCc("vide"), sample, file, slot, error)) << error;
    EXPECT_EQ(slot.timeline_offset, 1'000'000 + 666'667 - 10'000'000 - 666'667);
}

TEST_F(VideoReaderFiles, PictureLimitsAndOrientation)
{
    const auto still = [](const QString& size, const QStringList& more = {}) {
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("color=size=%1:rate=1:duration=1,format=rgb24").arg(size), QStringLiteral("-c:v"),
                              QStringLiteral("png")};
        return arguments << more;
    };
    struct Case {
        QString name;
        QStringList arguments;
        const char* error;
    };
    const Case cases[] = {
        {QStringLiteral("square.mov"), still(QStringLiteral("4096x4096")), nullptr},
        {QStringLiteral("huge.mov"), still(QStringLiteral("8192x4097")),
         "Video dimensions are invalid or exceed the editor limit"},
        {QStringLiteral("thin.mov"), still(QStringLiteral("64x64"), {QStringLiteral("-vf"), QStringLiteral("scale=1:64")}),
         "Video dimensions are invalid or exceed the editor limit"},
        // The muxer writes a rotation only on a stream copy.
        {QStringLiteral("tilted.mp4"), turnedCopy(plain(), QStringLiteral("rotate=45")), "Unsupported video orientation"},
    };
    for (const Case& c : cases) {
        VideoReader reader;
        const Opened opened = open(reader, file(c.name, c.arguments));
        if (c.error == nullptr) {
            EXPECT_TRUE(opened.ok) << c.name.toStdString() << ": " << opened.error;
        } else {
            EXPECT_FALSE(opened.ok) << c.name.toStdString();
            EXPECT_EQ(opened.error, c.error) << c.name.toStdString();
        }
    }
}

// ffmpeg turns a rotated file upright by itself: our clockwise turn of the
// stored picture by `rotation` must give its picture. (The muxer's
// rotate=90 is a quarter turn that ffmpeg undoes counter-clockwise.)
TEST_F(VideoReaderFiles, RotationTurnsClockwiseAsFfmpegShowsIt)
{
    const QString path = file(QStringLiteral("turned.mp4"), turnedCopy(plain(), QStringLiteral("rotate=90")));
    VideoReader reader;
    const Opened opened = open(reader, path);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(reader.rotation, 270u);
    const VideoFrame stored = firstFrame(reader).frame;
    const auto shown = vesk::test::ffmpegFrames(
        {QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1")}, 240, 320);
    ASSERT_TRUE(shown.has_value());
    VideoFrame turned{240, 320, std::vector<std::uint8_t>(stored.bytes.size())};
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            // Clockwise by 90 or 270 degrees.
            const std::uint32_t toX = reader.rotation == 90 ? 239 - y : y;
            const std::uint32_t toY = reader.rotation == 90 ? x : 319 - x;
            const std::size_t from = (std::size_t(y) * 320 + x) * 4;
            const std::size_t to = (std::size_t(toY) * 240 + toX) * 4;
            std::copy_n(stored.bytes.begin() + std::ptrdiff_t(from), 4, turned.bytes.begin() + std::ptrdiff_t(to));
        }
    }
    EXPECT_LE(largestDifference(turned, shown->front()), 2);
}

TEST_F(VideoReaderFiles, AudioIsOptional)
{
    VideoReader silent;
    Opened opened = open(silent, plain(), true);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_FALSE(silent.has_audio);

    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2")};
    arguments << pattern(QStringLiteral("320x240"), 2, h264({QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                             QStringLiteral("-map"), QStringLiteral("1:v"),
                                                             QStringLiteral("-map"), QStringLiteral("0:a")}));
    VideoReader sounding;
    opened = open(sounding, file(QStringLiteral("sound.mp4"), arguments), true);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(sounding.has_audio);
    DecodedVideoFrame frame;
    std::string error;
    std::size_t samples = 0;
    for (int i = 0; i < 30 && sounding.readVideoFrame(frame, error) == VideoReader::Read::Frame; ++i) {
        for (const DecodedAudio& audio : sounding.takeAudio()) {
            samples += audio.samples.size();
        }
    }
    // About half a second of 48 kHz stereo has been decoded on the way.
    EXPECT_GT(samples, std::size_t(48000 * 2 / 4));
}

TEST_F(VideoReaderFiles, HdrTransfersNeedTheOriginal)
{
    for (const char* transfer : {"arib-std-b67", "smpte2084"}) {
        VideoReader reader;
        const Opened opened = open(reader, file(QStringLiteral("hdr-%1.mp4").arg(QLatin1String(transfer)),
                                                pattern(QStringLiteral("320x240"), 1,
                                                        h264({QStringLiteral("-color_trc"), QLatin1String(transfer)}))));
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_TRUE(reader.original_required) << transfer;
    }
}

TEST_F(VideoReaderFiles, PathsAndUnreadableFiles)
{
    const QString source = plain();
    for (const QString& path : {QStringLiteral("plain.mp4"), s_dir->path(), s_dir->filePath(QStringLiteral("none.mp4"))}) {
        VideoReader reader;
        const Opened opened = open(reader, path);
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.error, "Input is not an existing local video file") << path.toStdString();
    }
    QFile junk(s_dir->filePath(QStringLiteral("junk.bin")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();
    VideoReader reader;
    const Opened opened = open(reader, junk.fileName());
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.error.rfind("avformat_open_input (0x", 0), 0u) << opened.error;
    EXPECT_EQ(opened.error.back(), ')');

    // The descriptor pins the file: a rename after the open changes nothing.
    const QString moved = s_dir->filePath(QStringLiteral("moving.mp4"));
    ASSERT_TRUE(QFile::copy(source, moved));
    VideoReader pinned;
    ASSERT_TRUE(open(pinned, moved).ok);
    ASSERT_TRUE(QFile::rename(moved, s_dir->filePath(QStringLiteral("moved.mp4"))));
    EXPECT_EQ(firstFrame(pinned).frame.width, 320u);
}

TEST(FormatFailureText, NamesTheCallAndTheCode)
{
    EXPECT_EQ(FormatFailure("avformat_open_input", -1094995529), "avformat_open_input (0xBEBBB1B7)");
}

TEST_F(VideoReaderFiles, FirstFrameMatchesFfmpegInBothMatrices)
{
    struct Case {
        const char* name;
        QString size;
        std::uint32_t width;
        std::uint32_t height;
        QStringList colour;
    };
    const Case cases[] = {
        {"hd709.mp4", QStringLiteral("1280x720"), 1280, 720,
         {QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-color_primaries"),
          QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("bt709")}},
        {"sd601.mp4", QStringLiteral("640x480"), 640, 480,
         {QStringLiteral("-colorspace"), QStringLiteral("smpte170m"), QStringLiteral("-color_primaries"),
          QStringLiteral("smpte170m"), QStringLiteral("-color_trc"), QStringLiteral("smpte170m")}},
    };
    for (const Case& c : cases) {
        const QString path = file(QLatin1String(c.name), pattern(c.size, 1, h264(c.colour)));
        VideoReader reader;
        const Opened opened = open(reader, path);
        ASSERT_TRUE(opened.ok) << opened.error;
        const auto theirs =
            vesk::test::ffmpegFrames({QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1")}, c.width,
                               c.height);
        ASSERT_TRUE(theirs.has_value());
        EXPECT_LE(largestDifference(firstFrame(reader).frame, theirs->front()), 2) << c.name;
    }
}

TEST_F(VideoReaderFiles, SeekGivesTheFrameAtItsTime)
{
    const QString path = file(QStringLiteral("long.mp4"), pattern(QStringLiteral("320x240"), 8, h264()));
    VideoReader reader;
    const Opened opened = open(reader, path);
    ASSERT_TRUE(opened.ok) << opened.error;
    std::string error;
    ASSERT_TRUE(reader.seekTo(50'000'000, error)) << error;
    const DecodedVideoFrame frame = firstFrame(reader);
    EXPECT_EQ(frame.presentation_time, 50'000'000);
    const auto theirs = vesk::test::ffmpegFrames({QStringLiteral("-i"), path, QStringLiteral("-vf"),
                                            QStringLiteral("select=eq(n\\,150)"), QStringLiteral("-frames:v"),
                                            QStringLiteral("1")},
                                           320, 240);
    ASSERT_TRUE(theirs.has_value());
    EXPECT_LE(largestDifference(frame.frame, theirs->front()), 2);
}

// Rows whose width is no multiple of the converter's block size: every
// frame matches ffmpeg's and nothing past the frame is written (the address
// sanitizer build sees any overrun).
TEST_F(VideoReaderFiles, OddWidthsDecodeEveryFrameExactly)
{
    for (const auto& [size, width, height] : {std::tuple{QStringLiteral("200x120"), 200u, 120u},
                                              std::tuple{QStringLiteral("198x118"), 198u, 118u}}) {
        const QString path = file(QStringLiteral("odd-%1.mp4").arg(size), pattern(size, 0.5, h264()));
        VideoReader reader;
        const Opened opened = open(reader, path);
        ASSERT_TRUE(opened.ok) << opened.error;
        const auto theirs = vesk::test::ffmpegFrames({QStringLiteral("-i"), path}, width, height);
        ASSERT_TRUE(theirs.has_value());
        std::size_t count = 0;
        DecodedVideoFrame frame;
        std::string error;
        while (reader.readVideoFrame(frame, error) == VideoReader::Read::Frame) {
            ASSERT_LT(count, theirs->size());
            EXPECT_EQ(frame.frame.bytes.size(), std::size_t(width) * height * 4);
            EXPECT_LE(largestDifference(frame.frame, (*theirs)[count]), 2) << size.toStdString() << " " << count;
            ++count;
        }
        EXPECT_EQ(count, theirs->size()) << error;
    }
}

TEST_F(VideoReaderFiles, ACancelStopsTheForwardDecodeAfterASeek)
{
    // One key frame: the seek lands at the start and decodes forward.
    const QString path = file(QStringLiteral("one-key.mp4"),
                              pattern(QStringLiteral("160x90"), 6, h264({QStringLiteral("-g"), QStringLiteral("1000")})));
    for (const bool cancel : {false, true}) {
        VideoReader reader;
        const Opened opened = open(reader, path);
        ASSERT_TRUE(opened.ok) << opened.error;
        const std::atomic<bool> cancelled{cancel};
        reader.watchCancellation(&cancelled);
        std::string error;
        ASSERT_TRUE(reader.seekTo(50'000'000, error)) << error;
        DecodedVideoFrame frame;
        const VideoReader::Read read = reader.readVideoFrame(frame, error);
        EXPECT_EQ(read, cancel ? VideoReader::Read::End : VideoReader::Read::Frame) << error;
        if (!cancel) {
            EXPECT_EQ(frame.presentation_time, 50'000'000);
        }
    }
}

} // namespace
} // namespace vesk::video_editor
