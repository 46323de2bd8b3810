// Encoding: the stream layout, slices and bounds, and real decoders reading
// what we write.
#include "tests/vesk_voice_codec/support/ogg_test_pages.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "tests/vesk_voice_codec/support/voice_test_tools.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace vesk::voice {
namespace {

using test::Bytes;
using test::TestOggPage;

class EncodeTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QString writeTone(const char* name, uint32_t rate, uint16_t channels, double seconds, double hz = 440)
    {
        const auto frames = static_cast<uint64_t>(seconds * rate);
        const QString file = path(name);
        test::writeBytes(file, test::pcmWav(rate, channels, test::sineSamples(rate, channels, frames, hz)));
        return file;
    }

    std::vector<TestOggPage> pagesOf(const QString& file) const { return test::parseOggPages(test::readBytes(file)); }

    QTemporaryDir m_dir;
};

TEST_F(EncodeTest, VersionIsPacked161)
{
    EXPECT_EQ(vesk_voice_codec_version(), 67073);
}

TEST_F(EncodeTest, OneSecondAt48kHzHasTheDocumentedPageLayout)
{
    const QString input = writeTone("in.wav", 48000, 1, 1.0);
    const QString output = path("out.ogg");
    ASSERT_EQ(test::encodeFile(input, output), status::kOk);

    const int lookahead = test::encoderLookahead(48000, 1);
    ASSERT_GT(lookahead, 0);
    const std::vector<TestOggPage> pages = pagesOf(output);
    ASSERT_GE(pages.size(), 3u);

    // Page 0: OpusHead alone.
    EXPECT_EQ(pages[0].type, 0x02);
    EXPECT_EQ(pages[0].granule, 0u);
    ASSERT_EQ(pages[0].lacing, std::vector<uint8_t>{19});
    const Bytes& head = pages[0].body;
    EXPECT_EQ(std::memcmp(head.data(), "OpusHead", 8), 0);
    EXPECT_EQ(head[8], 1);
    EXPECT_EQ(head[9], 1);
    EXPECT_EQ(head[10] | (head[11] << 8), lookahead);
    EXPECT_EQ(head[12] | (head[13] << 8) | (head[14] << 16) | (head[15] << 24), 48000);
    EXPECT_EQ(head[16] | head[17], 0);
    EXPECT_EQ(head[18], 0);

    // Page 1: OpusTags with our vendor and no comments.
    EXPECT_EQ(pages[1].type, 0);
    EXPECT_EQ(pages[1].granule, 0u);
    const Bytes tags(pages[1].body);
    ASSERT_EQ(tags.size(), 34u);
    EXPECT_EQ(std::string(tags.begin(), tags.begin() + 8), "OpusTags");
    EXPECT_EQ(tags[8], 18);
    EXPECT_EQ(std::string(tags.begin() + 12, tags.begin() + 30), "Vesk/libopus-1.6.1");
    EXPECT_EQ(tags[30] | tags[31] | tags[32] | tags[33], 0);

    // Audio: five 20 ms packets per page, granules in steps of 4800, the
    // last page flagged and ending at 48000 + look-ahead.
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].sequence, i);
        EXPECT_EQ(pages[i].serial, 0x5645534Bu) << "serial bytes KSEV";
    }
    for (size_t i = 2; i + 1 < pages.size(); ++i) {
        EXPECT_EQ(pages[i].type, 0);
        EXPECT_EQ(pages[i].granule, 4800u * (i - 1));
        EXPECT_EQ(test::packetsOf({pages[i]}).size(), 5u);
    }
    EXPECT_EQ(pages.back().type, 0x04);
    EXPECT_EQ(pages.back().granule, 48000u + static_cast<uint64_t>(lookahead));
    const size_t packets = test::packetsOf(pages).size() - 2;
    EXPECT_EQ(packets, (48000u + static_cast<uint64_t>(lookahead) + 959) / 960);
}

TEST_F(EncodeTest, DebianLibopusLookaheadGivesFinalGranule48312)
{
    // The documented figure for this platform's libopus.
    if (test::encoderLookahead(48000, 1) != 312) {
        GTEST_SKIP() << "libopus reports another look-ahead";
    }
    const QString output = path("out.ogg");
    ASSERT_EQ(test::encodeFile(writeTone("in.wav", 48000, 1, 1.0), output), status::kOk);
    EXPECT_EQ(pagesOf(output).back().granule, 48312u);
}

struct FormatCase {
    uint32_t rate;
    uint16_t channels;
};

class EncodeFormatTest : public EncodeTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EncodeFormatTest, PreSkipAndFinalGranuleFollowTheInputRate)
{
    const auto [rate, channels] = GetParam();
    const uint64_t frames = rate * 3 / 4 + 17; // not a whole number of 20 ms frames
    const QString input = path("in.wav");
    test::writeBytes(input, test::pcmWav(rate, channels, test::sineSamples(rate, channels, frames, 300)));
    const QString output = path("out.ogg");
    ASSERT_EQ(test::encodeFile(input, output), status::kOk);

    const uint64_t lookahead = static_cast<uint64_t>(test::encoderLookahead(rate, channels));
    const std::vector<TestOggPage> pages = pagesOf(output);
    const test::OpusStreamParts parts = test::opusPartsOf(test::readBytes(output));
    EXPECT_EQ(parts.head[9], channels);
    EXPECT_EQ(parts.preSkip(), lookahead * 48000 / rate);
    EXPECT_EQ(pages.back().granule, (frames + lookahead) * 48000 / rate);
    for (uint64_t samples : parts.samples) {
        EXPECT_EQ(samples, 960u) << "20 ms packets";
    }

    // Our decoder gives back exactly final granule - pre-skip frames at 48 kHz.
    const QString decoded = path("out.wav");
    ASSERT_EQ(test::decodeFile(output, decoded), status::kOk);
    const auto wav = test::parseWav(test::readBytes(decoded));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 48000u);
    EXPECT_EQ(wav->channels, channels);
    EXPECT_EQ(wav->frames(), pages.back().granule - parts.preSkip());
}

INSTANTIATE_TEST_SUITE_P(Rates, EncodeFormatTest,
                         ::testing::Values(FormatCase{8000, 1}, FormatCase{12000, 1}, FormatCase{16000, 1},
                                           FormatCase{24000, 1}, FormatCase{48000, 1}, FormatCase{8000, 2},
                                           FormatCase{16000, 2}, FormatCase{48000, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.channels) + "ch";
                         });

TEST_F(EncodeTest, OneSampleFrameStillMakesOneLastAudioPage)
{
    const QString input = path("in.wav");
    test::writeBytes(input, test::pcmWav(48000, 1, {1234}));
    const QString output = path("out.ogg");
    ASSERT_EQ(test::encodeFile(input, output), status::kOk);
    const std::vector<TestOggPage> pages = pagesOf(output);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].type, 0x04);
    EXPECT_EQ(pages[2].granule, 1u + static_cast<uint64_t>(test::encoderLookahead(48000, 1)));
}

TEST_F(EncodeTest, EncodeEqualsWholeSliceByteForByte)
{
    const QString input = writeTone("in.wav", 16000, 2, 0.8);
    ASSERT_EQ(vesk_voice_encode(input.toUtf8().constData(), path("a.ogg").toUtf8().constData(), 24000), 0);
    ASSERT_EQ(test::encodeFile(input, path("b.ogg"), 24000, 0, -1), 0);
    EXPECT_EQ(test::readBytes(path("a.ogg")), test::readBytes(path("b.ogg")));
}

struct BitrateCase {
    int32_t bitrate;
    int32_t status;
};

class EncodeBitrateTest : public EncodeTest, public ::testing::WithParamInterface<BitrateCase> {};

TEST_P(EncodeBitrateTest, BoundsAreInclusive)
{
    const QString input = writeTone("in.wav", 48000, 1, 0.2);
    const QString output = path("out.ogg");
    EXPECT_EQ(test::encodeFile(input, output, GetParam().bitrate), GetParam().status);
    EXPECT_EQ(test::fileExists(output), GetParam().status == status::kOk);
}

INSTANTIATE_TEST_SUITE_P(Bitrates, EncodeBitrateTest,
                         ::testing::Values(BitrateCase{15999, status::kInvalid}, BitrateCase{16000, status::kOk},
                                           BitrateCase{32000, status::kOk}, BitrateCase{64000, status::kOk},
                                           BitrateCase{64001, status::kInvalid}, BitrateCase{0, status::kInvalid},
                                           BitrateCase{-32000, status::kInvalid}),
                         [](const auto& info) {
                             return (info.param.bitrate < 0 ? "minus" : "") + std::to_string(std::abs(info.param.bitrate));
                         });

TEST_F(EncodeTest, BitrateIsCheckedBeforeAnyPath)
{
    EXPECT_EQ(vesk_voice_encode(nullptr, nullptr, 15999), status::kInvalid);
    EXPECT_EQ(vesk_voice_encode_slice(nullptr, nullptr, 64001, 0, -1), status::kInvalid);
    EXPECT_EQ(vesk_voice_encode(nullptr, nullptr, 32000), status::kFileIo);
}

TEST_F(EncodeTest, PathErrors)
{
    const QString input = writeTone("in.wav", 48000, 1, 0.2);
    const QByteArray in = input.toUtf8();
    const QByteArray out = path("out.ogg").toUtf8();
    EXPECT_EQ(vesk_voice_encode("", out.constData(), 32000), status::kFileIo);
    EXPECT_EQ(vesk_voice_encode(path("missing.wav").toUtf8().constData(), out.constData(), 32000), status::kFileIo);
    EXPECT_EQ(vesk_voice_encode(m_dir.path().toUtf8().constData(), out.constData(), 32000), status::kFileIo)
        << "a folder is no input";
    // The output path is looked at only once the input has been read.
    EXPECT_EQ(vesk_voice_encode(in.constData(), nullptr, 32000), status::kFileIo);
    EXPECT_EQ(vesk_voice_encode(in.constData(), "", 32000), status::kFileIo);
    EXPECT_EQ(vesk_voice_encode(in.constData(), path("no/such/folder.ogg").toUtf8().constData(), 32000),
              status::kOutputNotCreated);
    EXPECT_FALSE(test::fileExists(path("out.ogg")));
}

struct SliceCase {
    const char* name;
    int64_t startMs;
    int64_t endMs;
    int32_t status;
    uint64_t frames; // encoded 48 kHz frames for a success
};

class EncodeSliceTest : public EncodeTest, public ::testing::WithParamInterface<SliceCase> {};

// The input is one second at 48 kHz.
TEST_P(EncodeSliceTest, ChecksAndClampsTheSlice)
{
    const QString input = writeTone("in.wav", 48000, 1, 1.0);
    const QString output = path("out.ogg");
    ASSERT_EQ(test::encodeFile(input, output, 32000, GetParam().startMs, GetParam().endMs), GetParam().status);
    if (GetParam().status != status::kOk) {
        EXPECT_FALSE(test::fileExists(output));
        return;
    }
    const uint64_t lookahead = static_cast<uint64_t>(test::encoderLookahead(48000, 1));
    EXPECT_EQ(pagesOf(output).back().granule, GetParam().frames + lookahead);
}

INSTANTIATE_TEST_SUITE_P(
    Slices, EncodeSliceTest,
    ::testing::Values(SliceCase{"whole", 0, -1, status::kOk, 48000},
                      SliceCase{"middle", 250, 750, status::kOk, 24000},
                      SliceCase{"endPastRecordingClamped", 500, 5000, status::kOk, 24000},
                      SliceCase{"endAtBound", 0, 7200000, status::kOk, 48000},
                      SliceCase{"endEqualsStart", 300, 300, status::kInvalid, 0},
                      SliceCase{"endBeforeStart", 300, 200, status::kInvalid, 0},
                      SliceCase{"endZero", 0, 0, status::kInvalid, 0},
                      SliceCase{"endNegativeNotMinusOne", 0, -2, status::kInvalid, 0},
                      SliceCase{"startNegative", -1, -1, status::kInvalid, 0},
                      SliceCase{"startAtRecordingEnd", 1000, -1, status::kInvalid, 0},
                      SliceCase{"startPastRecording", 1500, 2000, status::kInvalid, 0},
                      SliceCase{"startAtBoundPassesTheBound", 7200000, -1, status::kInvalid, 0},
                      SliceCase{"startAboveBound", 7200001, -1, status::kLimit, 0},
                      SliceCase{"endAboveBound", 0, 7200001, status::kLimit, 0},
                      SliceCase{"startAboveBoundWithEndBeforeIt", 7200001, 10, status::kInvalid, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncodeTest, SliceStartsAtTheRightSample)
{
    // Silence for 500 ms, then a loud tone: each half decodes as itself.
    std::vector<int16_t> samples(24000, 0);
    const std::vector<int16_t> loud = test::sineSamples(48000, 1, 24000, 440, 0.8);
    samples.insert(samples.end(), loud.begin(), loud.end());
    const QString input = path("in.wav");
    test::writeBytes(input, test::pcmWav(48000, 1, samples));

    ASSERT_EQ(test::encodeFile(input, path("quiet.ogg"), 32000, 0, 480), status::kOk);
    ASSERT_EQ(test::encodeFile(input, path("loud.ogg"), 32000, 520, -1), status::kOk);
    ASSERT_EQ(test::decodeFile(path("quiet.ogg"), path("quiet.wav")), status::kOk);
    ASSERT_EQ(test::decodeFile(path("loud.ogg"), path("loud.wav")), status::kOk);
    const auto quiet = test::parseWav(test::readBytes(path("quiet.wav")));
    const auto loudPart = test::parseWav(test::readBytes(path("loud.wav")));
    ASSERT_TRUE(quiet && loudPart);
    EXPECT_EQ(quiet->frames(), 23040u);
    EXPECT_EQ(loudPart->frames(), 23040u);
    EXPECT_LT(test::rms(quiet->samples, 1, 0, quiet->frames()), 50.0);
    EXPECT_GT(test::rms(loudPart->samples, 1, 960, loudPart->frames()), 10000.0);
}

TEST_F(EncodeTest, LongestRecordingPassesAndOneFrameMoreIsTooLong)
{
    // Two hours at 8 kHz mono, as a sparse file: the header check alone
    // decides, and the slice keeps the work to one second.
    for (const auto& [extraFrames, expected] : {std::pair{0u, status::kOk}, std::pair{1u, status::kLimit}}) {
        const uint32_t frames = 8000u * 7200u + extraFrames;
        const QString input = path("long.wav");
        QFile::remove(input);
        test::writeBytes(input, test::WavBuilder().fmt(1, 8000).chunkHeader("data", frames * 2).riffSize(36 + frames * 2).bytes());
        ASSERT_TRUE(QFile::resize(input, 44 + static_cast<qint64>(frames) * 2));
        const QString output = path("long.ogg");
        QFile::remove(output);
        EXPECT_EQ(test::encodeFile(input, output, 32000, 0, 1000), expected) << extraFrames;
    }
}

TEST_F(EncodeTest, ReadByOpusinfoWithoutWarnings)
{
    if (!test::toolInstalled(QStringLiteral("opusinfo"))) {
        GTEST_SKIP() << "opus-tools missing";
    }
    for (const auto& [rate, channels] : {std::pair{48000u, uint16_t{1}}, std::pair{16000u, uint16_t{2}},
                                         std::pair{8000u, uint16_t{1}}}) {
        const QString output = path("out.ogg");
        QFile::remove(output);
        ASSERT_EQ(test::encodeFile(writeTone("in.wav", rate, channels, 1.3), output), status::kOk);
        const test::ToolResult info = test::runTool(QStringLiteral("opusinfo"), {output});
        ASSERT_TRUE(info.ran);
        EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
        const QString all = info.out + info.err;
        EXPECT_FALSE(all.contains(QStringLiteral("WARNING"), Qt::CaseInsensitive)) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive)) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Encoded with Vesk/libopus-1.6.1"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Playback length: 0m:01.3"))) << all.toStdString();
    }
}

TEST_F(EncodeTest, OpusdecDecodesToTheExpectedLength)
{
    if (!test::toolInstalled(QStringLiteral("opusdec"))) {
        GTEST_SKIP() << "opus-tools missing";
    }
    struct Case {
        uint32_t rate;
        uint16_t channels;
        double seconds;
        uint64_t frames48k;
    };
    for (const Case& c : {Case{48000, 1, 1.0, 48000}, Case{16000, 2, 1.5, 72000}}) {
        const QString output = path("out.ogg");
        const QString decoded = path("opusdec.wav");
        QFile::remove(output);
        QFile::remove(decoded);
        ASSERT_EQ(test::encodeFile(writeTone("in.wav", c.rate, c.channels, c.seconds), output), status::kOk);
        const test::ToolResult run = test::runTool(
            QStringLiteral("opusdec"), {QStringLiteral("--quiet"), QStringLiteral("--rate"), QStringLiteral("48000"), output, decoded});
        ASSERT_TRUE(run.ran);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto wav = test::parseWav(test::readBytes(decoded));
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->channels, c.channels);
        EXPECT_EQ(wav->frames(), c.frames48k);
    }
}

TEST_F(EncodeTest, FfprobeAndFfmpegSeeTheExpectedDuration)
{
    if (!test::toolInstalled(QStringLiteral("ffprobe")) || !test::toolInstalled(QStringLiteral("ffmpeg"))) {
        GTEST_SKIP() << "ffmpeg missing";
    }
    struct Case {
        uint32_t rate;
        uint16_t channels;
        double seconds;
        uint64_t frames48k;
    };
    for (const Case& c : {Case{48000, 1, 1.0, 48000}, Case{16000, 2, 1.5, 72000}}) {
        const QString output = path("out.ogg");
        QFile::remove(output);
        ASSERT_EQ(test::encodeFile(writeTone("in.wav", c.rate, c.channels, c.seconds), output), status::kOk);
        const test::ToolResult probe = test::runTool(
            QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,channels,duration_ts"), QStringLiteral("-of"),
             QStringLiteral("default=noprint_wrappers=1"), output});
        ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
        EXPECT_TRUE(probe.err.isEmpty()) << probe.err.toStdString();
        EXPECT_TRUE(probe.out.contains(QStringLiteral("codec_name=opus"))) << probe.out.toStdString();
        EXPECT_TRUE(probe.out.contains(QStringLiteral("channels=%1").arg(c.channels))) << probe.out.toStdString();
        // ffprobe reports the stream's length as its final granule, pre-skip
        // included (as it does for opusenc's files).
        const uint64_t preSkip = static_cast<uint64_t>(test::encoderLookahead(c.rate, c.channels)) * 48000 / c.rate;
        EXPECT_TRUE(probe.out.contains(QStringLiteral("duration_ts=%1").arg(c.frames48k + preSkip)))
            << probe.out.toStdString();

        // ffmpeg's own decoder applies the pre-skip and the end trim too.
        const QString raw = path("ffmpeg.raw");
        QFile::remove(raw);
        const test::ToolResult decode = test::runTool(
            QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output,
                                       QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
                                       QStringLiteral("48000"), raw});
        ASSERT_EQ(decode.exitCode, 0) << decode.err.toStdString();
        EXPECT_EQ(test::readBytes(raw).size(), c.frames48k * c.channels * 2);
    }
}

} // namespace
} // namespace vesk::voice
