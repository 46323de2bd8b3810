#include "tests/vesk_voice_codec/binding/binding_test_support.h"
#include "tests/vesk_voice_codec/support/ogg_test_pages.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/binding/voice_file_sniffing.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::Bytes;
namespace sniff = voice_sniffing;

QByteArray qbytes(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

TEST(VoiceSniffingTest, MatchesOnlyWhereTheTextFits)
{
    const QByteArray bytes("xxOggSyy");
    EXPECT_TRUE(sniff::matches(bytes, 2, QLatin1StringView("OggS")));
    EXPECT_TRUE(sniff::matches(bytes, 6, QLatin1StringView("yy")));
    EXPECT_TRUE(sniff::matches(bytes, 8, QLatin1StringView("")));
    EXPECT_FALSE(sniff::matches(bytes, 7, QLatin1StringView("yy")));
    EXPECT_FALSE(sniff::matches(bytes, 9, QLatin1StringView("")));
    EXPECT_FALSE(sniff::matches(bytes, -1, QLatin1StringView("x")));
    EXPECT_FALSE(sniff::matches(bytes, 0, QLatin1StringView("xxOggSyyz")));
    EXPECT_FALSE(sniff::matches(bytes, 1, QLatin1StringView("Og")));
    EXPECT_TRUE(sniff::matches(bytes, 1, QLatin1StringView("xO")));
}

Bytes firstPage(uint8_t version, size_t lacingValues, const char* magic)
{
    test::TestOggPage page;
    page.version = version;
    page.type = 0x02;
    page.lacing.assign(lacingValues, 255);
    page.lacing.back() = 19;
    page.body.assign(magic, magic + 8);
    page.body.resize(255 * (lacingValues - 1) + 19, 0);
    return test::serializeOggPages({page});
}

struct SniffCase {
    const char* name;
    std::function<Bytes()> make;
    bool pcm;
    bool opus;
};

class VoiceSniffingFileTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(VoiceSniffingFileTest, TellsWavFromOggOpus)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("probe"));
    test::writeBytes(file, GetParam().make());
    EXPECT_EQ(test::finish(isPcmVoiceRecording(file)).value.value_or(!GetParam().pcm), GetParam().pcm);
    EXPECT_EQ(test::finish(isOpusVoiceFile(file)).value.value_or(!GetParam().opus), GetParam().opus);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VoiceSniffingFileTest,
    ::testing::Values(
        SniffCase{"wav", [] { return test::pcmWav(48000, 1, {1, 2, 3}); }, true, false},
        SniffCase{"riffOnlyHeader", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }, true, false},
        SniffCase{"riffElevenBytes", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}; }, false, false},
        SniffCase{"rifx", [] { return Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }, false, false},
        SniffCase{"oggOpus", [] { return firstPage(0, 1, "OpusHead"); }, false, true},
        SniffCase{"oggOpusAfter255LacingValues", [] { return firstPage(0, 255, "OpusHead"); }, false, true},
        SniffCase{"oggVersion1", [] { return firstPage(1, 1, "OpusHead"); }, false, false},
        SniffCase{"oggVorbis", [] { return firstPage(0, 1, "\x01vorbis\0"); }, false, false},
        SniffCase{"oggCut26Bytes", [] { Bytes b = firstPage(0, 1, "OpusHead"); b.resize(26); return b; }, false, false},
        SniffCase{"oggCutInMagic", [] { Bytes b = firstPage(0, 1, "OpusHead"); b.resize(32); return b; }, false, false},
        SniffCase{"mp3", [] { return Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB}; }, false, false},
        SniffCase{"empty", [] { return Bytes{}; }, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceSniffingTest, MissingFileIsNeither)
{
    EXPECT_FALSE(*test::finish(isPcmVoiceRecording(QStringLiteral("/nonexistent/voice.wav"))).value);
    EXPECT_FALSE(*test::finish(isOpusVoiceFile(QStringLiteral("/nonexistent/voice.ogg"))).value);
    EXPECT_TRUE(sniff::voicePrefix(QStringLiteral("/nonexistent/voice.ogg"), 10).isEmpty());
}

TEST(VoiceSniffingTest, PrefixIsCappedAndShortFilesGiveWhatTheyHave)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    test::writeBytes(file, Bytes(500, 7));
    EXPECT_EQ(sniff::voicePrefix(file, 301).size(), 301);
    test::writeBytes(file, Bytes(5, 7));
    EXPECT_EQ(sniff::voicePrefix(file, 301), qbytes(Bytes(5, 7)));
}

} // namespace
} // namespace vesk
