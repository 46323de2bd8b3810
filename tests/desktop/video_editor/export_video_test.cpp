// Exports of ffmpeg-made sources, every result read back by ffprobe and
// ffmpeg: timing, ranges, profiles, colour, sound, and that a failure
// leaves no file behind.
#include "tests/desktop/video_editor/export_fixture.h"

#include "desktop/video_editor/export_video.h"
#include "desktop/video_editor/pcm_track.h"
#include "desktop/video_editor/work_directory.h"
#include "tests/desktop/video_editor/ffmpeg_frames.h"
#include "tests/desktop/video_editor/render_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test {
namespace {

using ExportVideoTest = ExportFiles;

QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

int number(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().toInt() : value.toInt();
}

double seconds(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toDouble();
}

TEST_F(ExportVideoTest, TrimmedAndSpedUpRangeKeepsTheSourceSizeAtTwiceItsFrameRate)
{
    const QString source = pattern(QStringLiteral("ten.mp4"), QStringLiteral("320x240"), 30, 10);
    const JobResult result =
        exportVideo(source, exportOptions({{"startMs", 2000}, {"endMs", 5000}, {"speed", 2}}));
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.durationMs, 1500);
    EXPECT_EQ(result.width, 320u);
    EXPECT_EQ(result.height, 240u);
    EXPECT_EQ(result.paths, QStringList{output()});
    EXPECT_EQ(QFileInfo(output()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});

    const Probe probe = ExportFiles::probe(output());
    ASSERT_EQ(probe.videoStreams.size(), 1u);
    ASSERT_EQ(probe.audioStreams.size(), 1u);
    const QJsonObject& video = probe.videoStreams[0];
    EXPECT_EQ(text(video, "codec_name"), QStringLiteral("h264"));
    EXPECT_EQ(text(video, "profile"), QStringLiteral("Constrained Baseline"));
    EXPECT_EQ(text(video, "pix_fmt"), QStringLiteral("yuv420p"));
    EXPECT_EQ(text(video, "color_space"), QStringLiteral("bt709"));
    EXPECT_EQ(text(video, "color_primaries"), QStringLiteral("bt709"));
    EXPECT_EQ(text(video, "color_transfer"), QStringLiteral("bt709"));
    EXPECT_EQ(text(video, "color_range"), QStringLiteral("tv"));
    EXPECT_EQ(text(video, "time_base"), QStringLiteral("1/10000000"));
    EXPECT_EQ(number(video, "width"), 320);
    EXPECT_EQ(number(video, "height"), 240);
    EXPECT_NEAR(seconds(video, "duration"), 1.5, 0.02);
    ASSERT_EQ(probe.videoTimes.size(), 90u);
    for (std::size_t i = 1; i < probe.videoTimes.size(); ++i) {
        EXPECT_NEAR(probe.videoTimes[i] - probe.videoTimes[i - 1], 1.0 / 60, 1e-4) << i;
    }
    const QJsonObject& audio = probe.audioStreams[0];
    EXPECT_EQ(text(audio, "codec_name"), QStringLiteral("aac"));
    EXPECT_EQ(number(audio, "sample_rate"), 48000);
    EXPECT_EQ(number(audio, "channels"), 2);
    // Exactly round(48000 × 1.5) frames; the decoder leaves the last
    // frame's padding in (it does so for ffmpeg's own files too).
    EXPECT_EQ(text(audio, "time_base"), QStringLiteral("1/48000"));
    EXPECT_EQ(number(audio, "duration_ts"), 72000);
    const std::size_t decoded = decodedAudio(output()).size() / 2;
    EXPECT_GE(decoded, 72000u);
    EXPECT_LT(decoded, 72000u + 1024);
}

struct RangeCase {
    const char* name;
    EditOptions options;
    const char* error; // nullptr: exports
    std::int64_t durationMs;
};

class ExportRangeTest : public ExportFiles, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ExportRangeTest, ClampsOrRefusesTheRange)
{
    const RangeCase& c = GetParam();
    const QString source = pattern(QStringLiteral("small.mp4"), QStringLiteral("160x120"), 30, 10);
    const JobResult result = exportVideo(source, c.options);
    if (c.error != nullptr) {
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.errorMessage.toStdString(), c.error);
        EXPECT_TRUE(result.paths.isEmpty());
        EXPECT_EQ(leftInFolder(), QStringList{});
        return;
    }
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.durationMs, c.durationMs);
    EXPECT_NEAR(seconds(probe(output()).format, "duration"), double(c.durationMs) / 1000, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ExportRangeTest,
    ::testing::Values(
        RangeCase{"EndPastTheSourceIsClamped", exportOptions({{"startMs", 9000}, {"endMs", 20000}}), nullptr, 1000},
        RangeCase{"EqualEnds", exportOptions({{"startMs", 5000}, {"endMs", 5000}}), "Invalid selected video range", 0},
        RangeCase{"StartPastTheDefaultEnd", exportOptions({{"startMs", 20000}}), "Invalid selected video range", 0},
        RangeCase{"NegativeStart", exportOptions({{"startMs", -1}}), "Invalid selected video range", 0},
        RangeCase{"BothPastTheEnd", exportOptions({{"startMs", 20000}, {"endMs", 30000}}),
                  "The selected video range is empty", 0},
        RangeCase{"SpeedTenActsAsFour", exportOptions({{"startMs", 0}, {"endMs", 2000}, {"speed", 10}}), nullptr, 500},
        RangeCase{"SlowestSpeedIsAnEighth", exportOptions({{"startMs", 0}, {"endMs", 200}, {"speed", 0.01}}), nullptr,
                  1600},
        RangeCase{"ProfileThree", exportOptions({{"chatVideoProfile", 3}}), "Invalid chat video profile", 0},
        RangeCase{"ProfileMinusOne", exportOptions({{"chatVideoProfile", -1}}), "Invalid chat video profile", 0},
        RangeCase{"HugeProfile", exportOptions({{"chatVideoProfile", 1e300}}), "Invalid chat video profile", 0},
        RangeCase{"NonFinite", exportOptions({{"zoom", INFINITY}}), "Video edit contains a non-finite value", 0}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST_F(ExportVideoTest, MutedExportHasOnlyAVideoStream)
{
    const QString source = pattern(QStringLiteral("small.mp4"), QStringLiteral("160x120"), 30, 10);
    const JobResult result = exportVideo(source, exportOptions({{"endMs", 1000}}, true));
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    const Probe probe = ExportFiles::probe(output());
    EXPECT_EQ(probe.videoStreams.size(), 1u);
    EXPECT_EQ(probe.audioStreams.size(), 0u);
}

TEST_F(ExportVideoTest, LoudVolumeActsAsFullAndHalfVolumeHalvesTheSound)
{
    const QString source = pattern(QStringLiteral("small.mp4"), QStringLiteral("160x120"), 30, 10);
    ASSERT_TRUE(exportVideo(source, exportOptions({{"endMs", 2000}})).success);
    const std::vector<std::int16_t> full = decodedAudio(output());
    ASSERT_TRUE(exportVideo(source, exportOptions({{"endMs", 2000}, {"volume", 2}})).success);
    EXPECT_EQ(decodedAudio(output()), full);
    ASSERT_TRUE(exportVideo(source, exportOptions({{"endMs", 2000}, {"volume", 0.5}})).success);
    const std::vector<std::int16_t> half = decodedAudio(output());
    ASSERT_EQ(half.size(), full.size());
    const double ratio = rms(half, 4800, 91200) / rms(full, 4800, 91200);
    EXPECT_NEAR(ratio, 0.5, 0.02);
}

TEST_F(ExportVideoTest, ChatProfilesLimitSizeRateAndBitrate)
{
    const QString source = pattern(QStringLiteral("wide60.mp4"), QStringLiteral("1280x960"), 60, 2);
    JobResult result = exportVideo(source, exportOptions({{"chatVideoProfile", 1.9}}));
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.width, 960u);
    EXPECT_EQ(result.height, 720u);
    Probe probe = ExportFiles::probe(output());
    ASSERT_EQ(probe.videoStreams.size(), 1u);
    ASSERT_EQ(probe.videoTimes.size(), 60u);
    for (std::size_t i = 0; i < probe.videoTimes.size(); ++i) {
        EXPECT_NEAR(probe.videoTimes[i], double(i) / 30, 1e-6) << i;
    }
    // 960 × 720 × 30 × 0.12 is above the profile's 1.8 Mb/s cap.
    EXPECT_NEAR(number(probe.videoStreams[0], "bit_rate"), 1800000, 1800000 * 0.35);
    ASSERT_EQ(probe.audioStreams.size(), 1u);
    EXPECT_LE(number(probe.audioStreams[0], "bit_rate"), 96000 * 1.1);
    EXPECT_GE(number(probe.audioStreams[0], "bit_rate"), 20000);

    result = exportVideo(source, exportOptions({{"chatVideoProfile", 2}}));
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.width, 1280u);
    EXPECT_EQ(result.height, 960u);
    probe = ExportFiles::probe(output());
    ASSERT_EQ(probe.videoTimes.size(), 120u);
    EXPECT_NEAR(probe.videoTimes[119], 119.0 / 60, 1e-6);
    // Above 35 frames/s the cap is 6.125 Mb/s.
    EXPECT_NEAR(number(probe.videoStreams[0], "bit_rate"), 6125000, 6125000 * 0.35);
    EXPECT_LE(number(probe.audioStreams[0], "bit_rate"), 128000 * 1.1);
}

TEST_F(ExportVideoTest, ChatProfilesRefuseHdrThatThePlainExportTakes)
{
    const QString source = ExportFiles::source(
        QStringLiteral("pq.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=30:duration=1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p10le"), QStringLiteral("-color_trc"),
         QStringLiteral("smpte2084"), QStringLiteral("-color_primaries"), QStringLiteral("bt2020"),
         QStringLiteral("-colorspace"), QStringLiteral("bt2020nc")});
    for (double profile : {1.0, 2.0}) {
        const JobResult refused = exportVideo(source, exportOptions({{"chatVideoProfile", profile}}));
        EXPECT_EQ(refused.errorMessage, QStringLiteral("hdr_original_required"));
        EXPECT_EQ(leftInFolder(), QStringList{});
    }
    const JobResult plain = exportVideo(source, exportOptions({}));
    EXPECT_TRUE(plain.success) << plain.errorMessage.toStdString();
}

// Mean absolute difference of two frames' colour bytes.
double meanDifference(const video_editor::VideoFrame& a, const video_editor::VideoFrame& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.bytes.size() && i < b.bytes.size(); ++i) {
        sum += (i % 4 == 3) ? 0 : std::abs(int(a.bytes[i]) - int(b.bytes[i]));
    }
    return sum / (double(a.bytes.size()) / 4 * 3);
}

TEST_F(ExportVideoTest, VideoNoteIsASquareAtAConstantThirtyFramesPerSecond)
{
    const QString source = pattern(QStringLiteral("pal.mp4"), QStringLiteral("320x240"), 25, 2);
    const JobResult result = exportVideo(source, exportOptions({}, false, true));
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.width, 360u);
    EXPECT_EQ(result.height, 360u);
    const Probe probe = ExportFiles::probe(output());
    ASSERT_EQ(probe.videoTimes.size(), 60u);
    EXPECT_EQ(result.videoSamples, 60u);
    EXPECT_EQ(result.durationMs, std::int64_t(probe.videoTimes.size()) * 1000 / 30);
    for (std::size_t i = 0; i < probe.videoTimes.size(); ++i) {
        EXPECT_NEAR(probe.videoTimes[i], double(i) / 30, 1e-6) << i;
    }
    // 25 pictures fill 30 slots a second: some are shown twice.
    const auto frames = vesk::test::ffmpegFrames({QStringLiteral("-i"), output()}, 360, 360);
    ASSERT_TRUE(frames.has_value());
    int repeated = 0;
    for (std::size_t i = 1; i < frames->size(); ++i) {
        repeated += meanDifference((*frames)[i], (*frames)[i - 1]) < 1.0 ? 1 : 0;
    }
    EXPECT_GE(repeated, 8);
    EXPECT_LE(repeated, 12);
}

// Mean of the colour bytes of a frame.
double brightness(const video_editor::VideoFrame& frame)
{
    double sum = 0;
    for (std::size_t i = 0; i < frame.bytes.size(); i += 4) {
        sum += frame.bytes[i] + frame.bytes[i + 1] + frame.bytes[i + 2];
    }
    return sum / (double(frame.bytes.size()) / 4 * 3);
}

TEST_F(ExportVideoTest, TimeBeforeTheFirstFrameIsBlackAndARangeBeforeItHasNoFrames)
{
    const QString plain = pattern(QStringLiteral("plain.mp4"), QStringLiteral("160x120"), 30, 2, false);
    const QString late = ExportFiles::source(QStringLiteral("late.mp4"),
                                             {QStringLiteral("-itsoffset"), QStringLiteral("0.5"), QStringLiteral("-i"),
                                              plain, QStringLiteral("-c"), QStringLiteral("copy")});
    const JobResult result = exportVideo(late, exportOptions({{"startMs", 0}, {"endMs", 1500}}));
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    const Probe probe = ExportFiles::probe(output());
    ASSERT_GE(probe.videoTimes.size(), 2u);
    EXPECT_NEAR(probe.videoTimes[0], 0.0, 1e-6);
    EXPECT_NEAR(probe.videoTimes[1], 0.5, 1e-3);
    const auto frames = vesk::test::ffmpegFrames({QStringLiteral("-i"), output()}, 160, 120);
    ASSERT_TRUE(frames.has_value());
    ASSERT_GE(frames->size(), 2u);
    EXPECT_LT(brightness(frames->front()), 20);
    EXPECT_GT(brightness(frames->back()), 60);

    const JobResult none = exportVideo(late, exportOptions({{"startMs", 0}, {"endMs", 400}}));
    EXPECT_EQ(none.errorMessage, QStringLiteral("No video frames in the selected range"));
    EXPECT_EQ(leftInFolder(), QStringList{});
}

TEST_F(ExportVideoTest, RangeAfterTheLastFrameShowsThatFrameThroughout)
{
    // One second of pictures, three of sound: the source lasts three.
    const QString source = ExportFiles::source(
        QStringLiteral("short_video.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=30:duration=1"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("2")});
    const JobResult result = exportVideo(source, exportOptions({{"startMs", 2000}, {"endMs", 3000}}));
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.durationMs, 1000);
    const auto ours = vesk::test::ffmpegFrames({QStringLiteral("-i"), output()}, 160, 120);
    const auto last = vesk::test::ffmpegFrames({QStringLiteral("-i"), source}, 160, 120);
    ASSERT_TRUE(ours.has_value() && last.has_value());
    ASSERT_FALSE(ours->empty());
    ASSERT_FALSE(last->empty());
    ASSERT_GE(last->size(), 2u);
    const video_editor::VideoFrame& final = last->back();
    const video_editor::VideoFrame& before = (*last)[last->size() - 2];
    for (const video_editor::VideoFrame& frame : *ours) {
        EXPECT_LT(meanDifference(frame, final), 0.75 * meanDifference(frame, before));
        EXPECT_GT(brightness(frame), 60);
    }
}

// PSNR of a against b by ffmpeg's psnr filter (the average over frames).
double psnr(const QString& a, const QString& b)
{
    QByteArray log;
    ExportFiles::run(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-i"), a, QStringLiteral("-i"), b,
                      QStringLiteral("-lavfi"), QStringLiteral("psnr"), QStringLiteral("-f"), QStringLiteral("null"),
                      QStringLiteral("-")},
                     nullptr, &log);
    const qsizetype at = log.lastIndexOf("average:");
    return at < 0 ? 0.0 : log.mid(at + 8).split(' ').front().toDouble();
}

TEST_F(ExportVideoTest, IdentityExportKeepsColour)
{
    const QString source = pattern(QStringLiteral("colour.mp4"), QStringLiteral("640x360"), 30, 2);
    ASSERT_TRUE(exportVideo(source, exportOptions({})).success);
    EXPECT_GE(psnr(output(), source), 40.0);

    const QString bars = ExportFiles::source(
        QStringLiteral("bars.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("smptehdbars=size=640x360:rate=30:duration=1"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), QStringLiteral("-colorspace"), QStringLiteral("bt709"),
         QStringLiteral("-color_primaries"), QStringLiteral("bt709"), QStringLiteral("-color_trc"),
         QStringLiteral("bt709")});
    ASSERT_TRUE(exportVideo(bars, exportOptions({})).success);
    const auto theirs = vesk::test::ffmpegFrames({QStringLiteral("-i"), bars, QStringLiteral("-frames:v"), QStringLiteral("1")}, 640, 360);
    const auto ours = vesk::test::ffmpegFrames({QStringLiteral("-i"), output(), QStringLiteral("-frames:v"), QStringLiteral("1")}, 640, 360);
    ASSERT_TRUE(theirs.has_value() && ours.has_value());
    ASSERT_FALSE(theirs->empty());
    ASSERT_FALSE(ours->empty());
    // Probe the middle of each bar, away from edges the chroma blurs.
    const video_editor::VideoFrame& a = theirs->front();
    const video_editor::VideoFrame& b = ours->front();
    for (std::uint32_t x = 20; x < 640; x += 40) {
        for (std::uint32_t y : {60u, 250u}) {
            const std::size_t at = (std::size_t(y) * 640 + x) * 4;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(int(a.bytes[at + c]), int(b.bytes[at + c]), 6) << x << "," << y << " channel " << c;
            }
        }
    }
}

// A copy of path with only its first `keep` bytes.
QString cutCopy(const QString& path, double keep)
{
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = path + QStringLiteral(".cut.mp4");
    QFile out(cut);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes.left(qsizetype(double(bytes.size()) * keep)));
    return cut;
}

TEST_F(ExportVideoTest, BrokenSourcesFailWithTheirTextAndLeaveNoFile)
{
    const QString first = ExportFiles::source(
        QStringLiteral("first.h264"), {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc2=size=320x240:rate=30:duration=1"),
                                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("yuv420p"), QStringLiteral("-f"), QStringLiteral("h264")});
    const QString second = ExportFiles::source(
        QStringLiteral("second.h264"), {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("testsrc2=size=352x288:rate=30:duration=1"),
                                        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                        QStringLiteral("yuv420p"), QStringLiteral("-f"), QStringLiteral("h264")});
    // One stream whose pictures grow half-way: the second part's parameter
    // sets travel in its samples.
    const QString sizes = ExportFiles::source(
        QStringLiteral("sizes.mp4"),
        {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-i"),
         QStringLiteral("concat:%1|%2").arg(first, second), QStringLiteral("-c"), QStringLiteral("copy")});
    const QString whole = ExportFiles::source(
        QStringLiteral("whole.mp4"), {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("testsrc2=size=320x240:rate=30:duration=4"),
                                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                      QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                                      QStringLiteral("+faststart")});
    const struct {
        const char* name;
        QString path;
        const char* error; // nullptr: any text
    } cases[] = {
        {"size change", sizes, "Video dimensions or decoded pixel format changed during export"},
        {"ends mid-sample", cutCopy(whole, 0.5), nullptr},
        {"ends inside the index", cutCopy(whole, 0.001), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JobResult result = exportVideo(c.path, exportOptions({}));
        EXPECT_FALSE(result.success);
        EXPECT_FALSE(result.errorMessage.isEmpty());
        if (c.error != nullptr) {
            EXPECT_EQ(result.errorMessage.toStdString(), c.error);
        }
        EXPECT_EQ(leftInFolder(), QStringList{});
    }
}

TEST_F(ExportVideoTest, OutputMustBeANewFile)
{
    const QString source = pattern(QStringLiteral("small.mp4"), QStringLiteral("160x120"), 30, 10);
    std::optional<video_editor::VerifiedSource> verified = video_editor::openVerifiedSource(source);
    ASSERT_TRUE(verified.has_value());
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.mp4"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    const QString link = dir.filePath(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere.mp4")), link));
    const std::atomic<bool> cancelled{false};
    for (const QString& path : {existing, source, link, QStringLiteral("relative.mp4"), QString()}) {
        const JobResult result = video_editor::ExportVideo(*verified, path, exportOptions({}), cancelled);
        EXPECT_EQ(result.errorMessage, QStringLiteral("Export requires a new local output file")) << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere.mp4"))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("keep"));
}

TEST_F(ExportVideoTest, SoundGoneAtTheSecondOpenIsReported)
{
    const QString silent = pattern(QStringLiteral("silent.mp4"), QStringLiteral("160x120"), 30, 1, false);
    std::optional<video_editor::VerifiedSource> verified = video_editor::openVerifiedSource(silent);
    ASSERT_TRUE(verified.has_value());
    QTemporaryDir dir;
    video_editor::PcmTrackFile track;
    const std::atomic<bool> cancelled{false};
    std::string error;
    EXPECT_FALSE(video_editor::ExtractPcmTrack(track, *verified, dir.path(), 0, 10'000'000, cancelled, error));
    EXPECT_EQ(error, "Audio track disappeared");
    EXPECT_FALSE(track.handle.isOpen());
}

TEST_F(ExportVideoTest, CancelledBeforeItBeginsDecodesNothingAndLeavesNothing)
{
    const QString source = pattern(QStringLiteral("small.mp4"), QStringLiteral("160x120"), 30, 10);
    std::optional<video_editor::VerifiedSource> verified = video_editor::openVerifiedSource(source);
    ASSERT_TRUE(verified.has_value());
    const std::atomic<bool> cancelled{true};
    QTemporaryDir dir;
    video_editor::PcmTrackFile track;
    std::string error;
    EXPECT_FALSE(video_editor::ExtractPcmTrack(track, *verified, dir.path(), 0, 10'000'000, cancelled, error));
    EXPECT_EQ(error, "Video editing cancelled");

    const JobResult result = exportVideo(source, exportOptions({}), cancelled);
    EXPECT_EQ(result.errorMessage, QStringLiteral("Video editing cancelled"));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(leftInFolder(), QStringList{});
}

TEST(ExportPlanTest, SevenDaySourcesPlanWithoutOverflow)
{
    const std::int64_t week = 6'048'000'000'000LL;
    std::string error;
    std::optional<video_editor::ExportPlan> plan =
        video_editor::PlanExport(exportOptions({{"speed", 0.125}}), week, 240, 1, error);
    ASSERT_TRUE(plan.has_value()) << error;
    EXPECT_EQ(plan->start, 0);
    EXPECT_EQ(plan->end, week);
    EXPECT_EQ(plan->length, week * 8);
    EXPECT_EQ(plan->frameRate, 30.0);
    EXPECT_FALSE(plan->constantRate);
    EXPECT_EQ(plan->spacingRate, 60.0);
    plan = video_editor::PlanExport(exportOptions({{"startMs", 1e300}, {"endMs", 2e300}}), week, 30, 1, error);
    EXPECT_FALSE(plan.has_value());
    EXPECT_EQ(error, "The selected video range is empty");
    plan = video_editor::PlanExport(exportOptions({{"chatVideoProfile", 1}, {"speed", 4}}), week, 60, 1, error);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->frameRate, 30.0);
    EXPECT_TRUE(plan->constantRate);
    EXPECT_EQ(plan->spacingRate, 30.0);
    EXPECT_EQ(video_editor::ExportVideoBitRate(*plan, false, 1280, 720), 1800000);
    EXPECT_EQ(video_editor::ExportVideoBitRate(*plan, true, 360, 360), 800000);
    EXPECT_EQ(video_editor::ExportAudioBytesPerSecond(*plan, false), 12000);
}

} // namespace
} // namespace vesk::test
