#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/utf8_path.h"
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace vesk::voice {
namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class StrictUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(StrictUtf8Test, AcceptsExactlyWellFormedUtf8)
{
    EXPECT_EQ(isStrictUtf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StrictUtf8Test,
    ::testing::Values(Utf8Case{"ascii", "/tmp/voice.wav", true},
                      Utf8Case{"cyrillic", "/tmp/\xD0\xB3\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x81.wav", true},
                      Utf8Case{"emoji", "\xF0\x9F\x8E\xA4", true},
                      Utf8Case{"lastBeforeSurrogates", "\xED\x9F\xBF", true},
                      Utf8Case{"firstAfterSurrogates", "\xEE\x80\x80", true},
                      Utf8Case{"maxBmp", "\xEF\xBF\xBF", true},
                      Utf8Case{"maxCodePoint", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"overlongSlash2", "\xC0\xAF", false},
                      Utf8Case{"overlongNul2", "\xC1\x80", false},
                      Utf8Case{"overlong3", "\xE0\x80\xAF", false},
                      Utf8Case{"overlong3Max", "\xE0\x9F\xBF", false},
                      Utf8Case{"overlong4", "\xF0\x80\x80\xAF", false},
                      Utf8Case{"overlong4Max", "\xF0\x8F\xBF\xBF", false},
                      Utf8Case{"highSurrogate", "\xED\xA0\x80", false},
                      Utf8Case{"lowSurrogate", "\xED\xBF\xBF", false},
                      Utf8Case{"surrogatePairAsCesu", "\xED\xA0\xBD\xED\xBE\xA4", false},
                      Utf8Case{"aboveMax", "\xF4\x90\x80\x80", false},
                      Utf8Case{"f5Lead", "\xF5\x80\x80\x80", false},
                      Utf8Case{"ffByte", "a\xFF", false},
                      Utf8Case{"loneContinuation", "\x80", false},
                      Utf8Case{"truncated2", "a\xD0", false},
                      Utf8Case{"truncated4", "\xF0\x9F\x8E", false},
                      Utf8Case{"badContinuation", "\xE2\x28\xA1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckedPathTest, NullAndEmptyAreFileErrorsInvalidBytesAreNot)
{
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        try {
            (void)checkedPath(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.code, status::kFileIo);
        }
    }
    EXPECT_THROW((void)checkedPath("/tmp/\xED\xA0\x80.wav"), InvalidPathError);
    EXPECT_EQ(checkedPath("/tmp/a.wav"), "/tmp/a.wav");
}

// Through the exports: invalid UTF-8 is "any other failure"; an unusable but
// valid path is a file error.
TEST(CheckedPathTest, ExportsReportInvalidUtf8AsOtherFailure)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("in.wav"));
    test::writeBytes(wav, test::pcmWav(48000, 1, test::sineSamples(48000, 1, 4800, 440)));
    const std::string overlongOut = dir.path().toStdString() + "/\xC0\xAF.ogg";
    const std::string surrogateIn = dir.path().toStdString() + "/\xED\xA0\x80.wav";

    EXPECT_EQ(vesk_voice_encode(wav.toUtf8().constData(), overlongOut.c_str(), 32000), status::kOther);
    EXPECT_EQ(vesk_voice_encode(surrogateIn.c_str(), "/tmp/never.ogg", 32000), status::kOther);
    EXPECT_EQ(vesk_voice_decode(surrogateIn.c_str(), "/tmp/never.wav"), status::kOther);
    EXPECT_FALSE(test::fileExists(QStringLiteral("/tmp/never.ogg")));

    // A Cyrillic file name is an ordinary path.
    const QString cyrillic = dir.filePath(QStringLiteral("голос.ogg"));
    EXPECT_EQ(test::encodeFile(wav, cyrillic), status::kOk);
    EXPECT_TRUE(test::fileExists(cyrillic));
}

} // namespace
} // namespace vesk::voice
