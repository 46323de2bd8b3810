// The export's sound: the range's PCM file (placement, silence, reads) and
// the audio writer (copying, volume, segments, speed), then whole exports
// decoded back by ffmpeg.
#include "desktop/video_editor/audio_writer.h"
#include "desktop/video_editor/pcm_track.h"
#include "tests/desktop/video_editor/export_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace vesk::test {
namespace {

using video_editor::AudioWriter;
using video_editor::PcmExtraction;
using video_editor::PcmTrackFile;

// A PCM file in a folder of its own holding samples.
struct PcmFixture {
    QTemporaryDir dir;
    PcmTrackFile track;
    std::atomic<bool> cancelled{false};

    explicit PcmFixture(std::uint32_t channels = 2)
    {
        track.channels = channels;
        std::string error;
        EXPECT_TRUE(video_editor::CreatePcmTrackFile(track, dir.path(), error)) << error;
    }
    void fill(const std::vector<std::int16_t>& samples)
    {
        std::string error;
        EXPECT_TRUE(video_editor::WritePcmFrames(track, samples, error)) << error;
        track.totalFrames = std::int64_t(samples.size() / track.channels);
    }
    std::vector<float> read(std::int64_t first, std::int64_t count)
    {
        std::vector<float> out;
        std::string error;
        EXPECT_TRUE(video_editor::ReadPcmFrames(track, first, count, out, error)) << error;
        return out;
    }
};

TEST(PcmTrackTest, FileHasNoNameAndReadsZeroOutsideItsFrames)
{
    PcmFixture pcm;
    EXPECT_EQ(QDir(pcm.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});
    pcm.fill({1, -1, 2, -2, 3, -3});
    EXPECT_EQ(pcm.read(-1, 5), (std::vector<float>{0, 0, 1, -1, 2, -2, 3, -3, 0, 0}));
    EXPECT_EQ(pcm.read(5, 2), (std::vector<float>{0, 0, 0, 0}));
}

struct PlaceCase {
    const char* name;
    std::int64_t written, lead, stop, v;
    std::vector<std::int16_t> sample; // mono
    std::vector<std::int16_t> file;   // after placing
    std::int64_t writtenAfter;
};

class PlaceDecodedAudioTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceDecodedAudioTest, PlacesWithoutRewritingOrOverrunning)
{
    const PlaceCase& c = GetParam();
    PcmFixture pcm(1);
    pcm.track.totalFrames = 6;
    std::vector<std::int16_t> before(std::size_t(c.written), 9);
    std::string error;
    ASSERT_TRUE(video_editor::WritePcmFrames(pcm.track, before, error));
    PcmExtraction at{c.written, c.lead, c.stop};
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.sample.data()),
                                              c.sample.size() * 2);
    ASSERT_TRUE(video_editor::PlaceDecodedAudio(pcm.track, at, c.v, bytes, pcm.cancelled, error)) << error;
    EXPECT_EQ(at.written, c.writtenAfter);
    const std::vector<float> got = pcm.read(0, at.written);
    EXPECT_EQ(std::vector<std::int16_t>(got.begin(), got.end()), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, PlaceDecodedAudioTest,
    ::testing::Values(PlaceCase{"Contiguous", 0, 0, 6, 0, {1, 2, 3}, {1, 2, 3}, 3},
                      PlaceCase{"GapIsSilence", 1, 0, 6, 3, {1, 2}, {9, 0, 0, 1, 2}, 5},
                      PlaceCase{"OverlapIsDropped", 2, 0, 6, 1, {1, 2, 3}, {9, 9, 2, 3}, 4},
                      PlaceCase{"LeadSilenceFirst", 0, 2, 6, 0, {1, 2, 3, 4}, {0, 0, 3, 4}, 4},
                      PlaceCase{"StopsAtTheTrackEnd", 0, 0, 2, 0, {1, 2, 3}, {1, 2}, 2},
                      PlaceCase{"NeverPastTheFile", 4, 0, 6, 4, {1, 2, 3, 4}, {9, 9, 9, 9, 1, 2}, 6},
                      PlaceCase{"WhollyBeforeIsIgnored", 3, 0, 6, 0, {1, 2}, {9, 9, 9}, 3}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(PcmTrackTest, OddByteLengthIsATruncatedFrameAndCancelStopsSilence)
{
    PcmFixture mono(1);
    mono.track.totalFrames = 10;
    PcmExtraction at{0, 0, 10};
    const std::uint8_t odd[3] = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(video_editor::PlaceDecodedAudio(mono.track, at, 0, odd, mono.cancelled, error));
    EXPECT_EQ(error, "Decoded audio frame is truncated");

    mono.cancelled = true;
    EXPECT_FALSE(video_editor::WriteSilenceFrames(mono.track, 100, mono.cancelled, error));
    EXPECT_EQ(error, "Video editing cancelled");
}

// What the encoder would be handed.
struct Captured {
    std::vector<std::int16_t> samples;
    std::vector<std::pair<std::int64_t, std::int64_t>> times;
    std::vector<std::size_t> frames;
};

AudioWriter::Sink capture(Captured& into)
{
    return [&into](std::span<const std::int16_t> samples, std::int64_t time, std::int64_t duration, std::string&) {
        into.samples.insert(into.samples.end(), samples.begin(), samples.end());
        into.times.emplace_back(time, duration);
        into.frames.push_back(samples.size() / 2);
        return true;
    };
}

TEST(AudioWriterTest, SpeedOneCopiesWithVolumeRoundedHalfAwayFromZero)
{
    PcmFixture pcm;
    pcm.fill({3, -3, 32767, -32768, 5, -5, 1, -1});
    Captured got;
    AudioWriter writer(pcm.track, capture(got), 1.0, 0.5, 4);
    std::string error;
    ASSERT_TRUE(writer.WriteAudioUntil(10'000'000, pcm.cancelled, error)) << error;
    EXPECT_EQ(got.samples, (std::vector<std::int16_t>{2, -2, 16384, -16384, 3, -3, 1, -1}));

    Captured full;
    AudioWriter loud(pcm.track, capture(full), 1.0, 1.0, 4);
    ASSERT_TRUE(loud.WriteAudioUntil(10'000'000, pcm.cancelled, error)) << error;
    EXPECT_EQ(full.samples, (std::vector<std::int16_t>{3, -3, 32767, -32768, 5, -5, 1, -1}));
}

TEST(AudioWriterTest, WritesTwentyMillisecondSegmentsUpToEachTimeAndThenTheWhole)
{
    PcmFixture pcm;
    std::vector<std::int16_t> ramp(48000 * 2);
    std::iota(ramp.begin(), ramp.end(), std::int16_t(-30000));
    pcm.fill(ramp);
    for (double speed : {1.0, 2.0, 0.5}) {
        Captured got;
        const std::int64_t total = 30001;
        AudioWriter writer(pcm.track, capture(got), speed, 1.0, total);
        std::string error;
        // Up to 0.1 s: ⌈4800⌉ frames, five segments.
        ASSERT_TRUE(writer.WriteAudioUntil(1'000'000, pcm.cancelled, error)) << error;
        EXPECT_EQ(writer.position(), 4800);
        ASSERT_TRUE(writer.WriteAudioUntil(1'000'001, pcm.cancelled, error)) << error;
        EXPECT_EQ(writer.position(), 5760);
        ASSERT_TRUE(writer.WriteAudioUntil(100'000'000, pcm.cancelled, error)) << error;
        EXPECT_EQ(writer.position(), total);
        EXPECT_EQ(got.samples.size(), std::size_t(total) * 2);
        std::int64_t expected = 0;
        for (std::size_t i = 0; i < got.times.size(); ++i) {
            EXPECT_EQ(got.times[i].first, expected);
            expected += got.times[i].second;
            EXPECT_EQ(got.frames[i], i + 1 < got.times.size() ? 960u : std::size_t(total % 960));
        }
        EXPECT_EQ(expected, total * 10'000'000 / 48000);
    }
}

TEST(AudioWriterTest, CancelStopsBeforeTheNextSegment)
{
    PcmFixture pcm;
    pcm.fill(std::vector<std::int16_t>(9600, 100));
    pcm.cancelled = true;
    Captured got;
    AudioWriter writer(pcm.track, capture(got), 2.0, 1.0, 4800);
    std::string error;
    EXPECT_FALSE(writer.WriteAudioUntil(10'000'000, pcm.cancelled, error));
    EXPECT_EQ(error, "Video editing cancelled");
    EXPECT_TRUE(got.samples.empty());
}

// Zero crossings of the left channel in [from, to) frames.
int crossings(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    int count = 0;
    for (std::size_t f = from + 1; f < to && f * 2 < samples.size(); ++f) {
        count += (samples[(f - 1) * 2] < 0) != (samples[f * 2] < 0) ? 1 : 0;
    }
    return count;
}

using ExportAudioTest = ExportFiles;

TEST_F(ExportAudioTest, SoundStartingLateIsPrecededBySilenceAndEndingEarlyIsFollowedByIt)
{
    const QString late = source(
        QStringLiteral("late_sound.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=30:duration=10"), QStringLiteral("-itsoffset"), QStringLiteral("1"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
         QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("2")});
    ASSERT_TRUE(exportVideo(late, exportOptions({{"startMs", 0}, {"endMs", 3000}})).success);
    std::vector<std::int16_t> sound = decodedAudio(output());
    EXPECT_LT(rms(sound, 0, 47000), 30);
    EXPECT_GT(rms(sound, 49000, 140000), 1500);

    const QString early = source(
        QStringLiteral("early_end.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=30:duration=10"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=8"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("2")});
    ASSERT_TRUE(exportVideo(early, exportOptions({})).success);
    const Probe probe = ExportFiles::probe(output());
    ASSERT_EQ(probe.audioStreams.size(), 1u);
    EXPECT_EQ(probe.audioStreams[0].value(QStringLiteral("duration_ts")).toInt(), 480000);
    sound = decodedAudio(output());
    EXPECT_GT(rms(sound, 48000 * 7, 48000 * 7 + 40000), 1500);
    EXPECT_LT(rms(sound, 48000 * 8 + 1200, 480000), 30);
}

TEST_F(ExportAudioTest, DoubleSpeedHalvesTheLengthAndKeepsThePitch)
{
    const QString tone = pattern(QStringLiteral("tone.mp4"), QStringLiteral("160x120"), 30, 4);
    ASSERT_TRUE(exportVideo(tone, exportOptions({{"startMs", 0}, {"endMs", 4000}, {"speed", 2}})).success);
    const Probe probe = ExportFiles::probe(output());
    ASSERT_EQ(probe.audioStreams.size(), 1u);
    EXPECT_EQ(probe.audioStreams[0].value(QStringLiteral("duration_ts")).toInt(), 96000);
    const std::vector<std::int16_t> sound = decodedAudio(output());
    // One second in the middle: 440 cycles, two crossings each, at the
    // source's level (the sine's RMS is about 2040 here).
    EXPECT_NEAR(crossings(sound, 24000, 72000), 880, 880 * 0.03);
    EXPECT_GT(rms(sound, 24000, 72000), 1500);
}

} // namespace
} // namespace vesk::test
