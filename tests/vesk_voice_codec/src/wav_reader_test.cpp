// The WAV reader's checks, seen through the encode export: each input either
// encodes (0) or fails with its status and leaves no output behind.
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/src/codec_error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace vesk::voice {
namespace {

using test::Bytes;
using test::WavBuilder;

std::vector<int16_t> tone(uint16_t channels = 1)
{
    return test::sineSamples(48000, channels, 4800, 440);
}

WavBuilder withJunkChunks(int junkChunks)
{
    WavBuilder builder;
    builder.fmt(1, 48000);
    for (int i = 0; i < junkChunks; ++i) {
        builder.chunk("junk", Bytes{1, 2});
    }
    return builder;
}

struct WavCase {
    const char* name;
    std::function<Bytes()> make;
    int32_t status;
};

class WavReaderTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavReaderTest, AcceptsOrRefusesWithItsStatus)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.wav"));
    const QString output = dir.filePath(QStringLiteral("out.ogg"));
    test::writeBytes(input, GetParam().make());
    EXPECT_EQ(test::encodeFile(input, output), GetParam().status);
    EXPECT_EQ(test::fileExists(output), GetParam().status == status::kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WavReaderTest,
    ::testing::Values(
        WavCase{"plain", [] { return test::pcmWav(48000, 1, tone()); }, status::kOk},
        WavCase{"fmt18", [] { return WavBuilder().fmt(1, 48000, 1, 16, 2).data(tone()).bytes(); }, status::kOk},
        WavCase{"fmt40Pcm", [] { return WavBuilder().fmt(1, 48000, 1, 16, 24).data(tone()).bytes(); }, status::kOk},
        WavCase{"oddListBeforeData",
                [] { return WavBuilder().fmt(1, 48000).chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'}).data(tone()).bytes(); },
                status::kOk},
        WavCase{"oddFmtSizeWithPad", [] { return WavBuilder().fmt(1, 48000, 1, 16, 1).data(tone()).bytes(); },
                status::kOk},
        WavCase{"chunksAfterData",
                [] { return WavBuilder().fmt(1, 48000).data(tone()).chunk("LIST", Bytes(9, 1)).bytes(); }, status::kOk},
        WavCase{"stereo", [] { return test::pcmWav(48000, 2, tone(2)); }, status::kOk},
        WavCase{"dataIs128thChunk", [] { return withJunkChunks(126).data(tone()).bytes(); }, status::kOk},
        WavCase{"dataIs129thChunk", [] { return withJunkChunks(127).data(tone()).bytes(); }, status::kInvalid},
        WavCase{"extensible", [] { return WavBuilder().fmt(1, 48000, 0xFFFE, 16, 24).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"float", [] { return WavBuilder().fmt(1, 48000, 3, 32).data(tone()).bytes(); }, status::kInvalid},
        WavCase{"eightBit", [] { return WavBuilder().fmt(1, 48000, 1, 8).data(tone()).bytes(); }, status::kInvalid},
        WavCase{"threeChannels", [] { return WavBuilder().fmt(3, 48000).data(test::sineSamples(48000, 3, 480, 440)).bytes(); },
                status::kInvalid},
        WavCase{"zeroChannels", [] { return WavBuilder().rawFmt(1, 0, 48000, 0, 0, 16).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"rate44100", [] { return test::pcmWav(44100, 1, test::sineSamples(44100, 1, 4410, 440)); },
                status::kInvalid},
        WavCase{"rate22050", [] { return test::pcmWav(22050, 1, test::sineSamples(22050, 1, 2205, 440)); },
                status::kInvalid},
        WavCase{"rate32000", [] { return test::pcmWav(32000, 1, test::sineSamples(32000, 1, 3200, 440)); },
                status::kInvalid},
        WavCase{"blockAlignWrong", [] { return WavBuilder().rawFmt(1, 1, 48000, 96000, 4, 16).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"byteRateWrong", [] { return WavBuilder().rawFmt(1, 1, 48000, 48000, 2, 16).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"fmtTooSmall", [] { return WavBuilder().chunk("fmt ", Bytes(14, 1)).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"fmtTooLarge", [] { return WavBuilder().fmt(1, 48000, 1, 16, 4097 - 16).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"fmtLargestAccepted", [] { return WavBuilder().fmt(1, 48000, 1, 16, 4096 - 16).data(tone()).bytes(); },
                status::kOk},
        WavCase{"secondFmt", [] { return WavBuilder().fmt(1, 48000).fmt(1, 48000).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"dataBeforeFmt", [] { return WavBuilder().data(tone()).fmt(1, 48000).bytes(); }, status::kInvalid},
        WavCase{"emptyData", [] { return WavBuilder().fmt(1, 48000).data({}).chunk("pad ", Bytes(8, 0)).bytes(); },
                status::kInvalid},
        WavCase{"threeByteMonoData",
                [] { return WavBuilder().fmt(1, 48000).chunk("data", Bytes{1, 2, 3}).chunk("pad ", Bytes(8, 0)).bytes(); },
                status::kInvalid},
        WavCase{"misalignedStereoData",
                [] { return WavBuilder().fmt(2, 48000).chunk("data", Bytes(6, 1)).chunk("pad ", Bytes(8, 0)).bytes(); },
                status::kInvalid},
        WavCase{"notRiff", [] { return WavBuilder().form("RIFX", "WAVE").fmt(1, 48000).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"notWave", [] { return WavBuilder().form("RIFF", "AVI ").fmt(1, 48000).data(tone()).bytes(); },
                status::kInvalid},
        WavCase{"riffSizeBeyondFile",
                [] {
                    const Bytes good = test::pcmWav(48000, 1, tone());
                    return WavBuilder().fmt(1, 48000).data(tone()).riffSize(static_cast<uint32_t>(good.size() - 7)).bytes();
                },
                status::kInvalid},
        WavCase{"riffSizeBelowMinimum", [] { return WavBuilder().fmt(1, 48000).data(tone()).riffSize(35).bytes(); },
                status::kInvalid},
        WavCase{"riffSizeAtMinimum", [] { return WavBuilder().fmt(1, 48000).data(tone()).riffSize(36).bytes(); },
                status::kOk},
        WavCase{"dataBeyondFile",
                [] { return WavBuilder().fmt(1, 48000).chunkHeader("data", 9600, Bytes(9598, 0)).riffSize(36).bytes(); },
                status::kInvalid},
        WavCase{"skippedChunkBeyondFile",
                [] { return WavBuilder().fmt(1, 48000).chunkHeader("LIST", 1000, Bytes(10, 0)).riffSize(36).bytes(); },
                status::kInvalid},
        WavCase{"shorterThanRiffHeader", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}; },
                status::kMalformed},
        WavCase{"endsAfterFmt", [] { return WavBuilder().fmt(1, 48000).chunk("LIST", Bytes(20, 0)).bytes(); },
                status::kMalformed},
        WavCase{"endsInsideChunkHeader",
                [] {
                    Bytes bytes = WavBuilder().fmt(1, 48000).chunk("LIST", Bytes(20, 0)).bytes();
                    bytes.insert(bytes.end(), {'d', 'a', 't'});
                    return bytes;
                },
                status::kMalformed}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::voice
