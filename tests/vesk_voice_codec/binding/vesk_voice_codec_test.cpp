// The binding: finding the library, its version check, and status mapping.
#include "tests/vesk_voice_codec/binding/binding_test_support.h"
#include "tests/support/test_build_paths.h"
#include "tests/vesk_voice_codec/support/ogg_test_pages.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/binding/vesk_voice_codec.h"
#include "vesk_voice_codec/binding/voice_codec_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

class VeskVoiceCodecTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QString writeWav(const char* name, uint32_t rate = 48000, double seconds = 1.0)
    {
        const QString file = path(name);
        const auto frames = static_cast<uint64_t>(seconds * rate);
        test::writeBytes(file, test::pcmWav(rate, 1, test::sineSamples(rate, 1, frames, 440)));
        return file;
    }

    VeskVoiceCodec m_codec{test::builtProgramFolder()};
    QTemporaryDir m_dir;
};

TEST_F(VeskVoiceCodecTest, LibraryPathIsAbsoluteInTheProgramFolder)
{
    EXPECT_EQ(m_codec.libraryPath(), QDir(test::builtProgramFolder()).filePath(QStringLiteral("libvesk_voice_codec.so")));
    EXPECT_TRUE(QDir::isAbsolutePath(m_codec.libraryPath()));
    EXPECT_EQ(VeskVoiceCodec().libraryPath(),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libvesk_voice_codec.so")));
}

TEST_F(VeskVoiceCodecTest, AvailableOnlyWithTheRightLibrary)
{
    const QString wrongVersionFolder = QFileInfo(test::builtTargetFile(u"test_wrong_version_voice_codec")).absolutePath();
    EXPECT_TRUE(m_codec.available());

    QTemporaryDir empty;
    EXPECT_FALSE(VeskVoiceCodec(empty.path()).available()) << "no library there";
    EXPECT_FALSE(VeskVoiceCodec(QStringLiteral("bin")).available()) << "relative folders are never searched";
    EXPECT_FALSE(VeskVoiceCodec(QString()).available());
    EXPECT_TRUE(VeskVoiceCodec(wrongVersionFolder).libraryPath().endsWith(
        QStringLiteral("/libvesk_voice_codec.so")));
    EXPECT_FALSE(VeskVoiceCodec(wrongVersionFolder).available()) << "version 67074";

    // A file of that name that is no library.
    QTemporaryDir junk;
    test::writeBytes(QDir(junk.path()).filePath(QStringLiteral("libvesk_voice_codec.so")), test::Bytes(64, 0x7f));
    EXPECT_FALSE(VeskVoiceCodec(junk.path()).available());
}

TEST_F(VeskVoiceCodecTest, EncodesAndDecodesOnAWorker)
{
    const QString wav = writeWav("in.wav");
    const QString ogg = path("out.ogg");
    const auto encoded = test::finish(m_codec.encode(wav, ogg, std::nullopt, 0));
    ASSERT_TRUE(encoded.succeeded()) << encoded.errorText().toStdString();
    const std::vector<test::TestOggPage> pages = test::parseOggPages(test::readBytes(ogg));
    EXPECT_EQ(pages.back().granule, 48000u + static_cast<uint64_t>(test::encoderLookahead(48000, 1)));

    const QString decodedPath = path("back.wav");
    const auto decoded = test::finish(m_codec.decode(ogg, decodedPath));
    ASSERT_TRUE(decoded.succeeded()) << decoded.errorText().toStdString();
    const auto back = test::parseWav(test::readBytes(decodedPath));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frames(), 48000u);
}

TEST_F(VeskVoiceCodecTest, EncodesTheGivenSliceAt32kbps)
{
    const QString wav = writeWav("in.wav");
    const QString ogg = path("slice.ogg");
    ASSERT_TRUE(test::finish(m_codec.encode(wav, ogg, 500, 250)).succeeded());
    EXPECT_EQ(test::parseOggPages(test::readBytes(ogg)).back().granule,
              12000u + static_cast<uint64_t>(test::encoderLookahead(48000, 1)));

    // Same slice through the library directly at 32 000 bit/s: identical bytes.
    const QString direct = path("direct.ogg");
    ASSERT_EQ(test::encodeFile(wav, direct, 32000, 250, 500), 0);
    EXPECT_EQ(test::readBytes(ogg), test::readBytes(direct));
}

struct StatusCase {
    const char* name;
    int status;
};

class VeskVoiceCodecStatusTest : public VeskVoiceCodecTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(VeskVoiceCodecStatusTest, NonZeroStatusIsAVoiceCodecException)
{
    const std::string name = GetParam().name;
    const QString wav = writeWav("in.wav");
    const QString out = path("out.bin");
    test::Outcome<void> outcome;
    if (name == "rate44100") {
        outcome = test::finish(m_codec.encode(writeWav("cd.wav", 44100, 0.2), out, std::nullopt, 0));
    } else if (name == "emptySlice") {
        outcome = test::finish(m_codec.encode(wav, out, 100, 100));
    } else if (name == "missingInput") {
        outcome = test::finish(m_codec.decode(path("missing.ogg"), out));
    } else if (name == "truncatedOgg") {
        ASSERT_EQ(test::encodeFile(wav, path("whole.ogg")), 0);
        test::Bytes bytes = test::readBytes(path("whole.ogg"));
        bytes.resize(bytes.size() - 10);
        test::writeBytes(path("cut.ogg"), bytes);
        outcome = test::finish(m_codec.decode(path("cut.ogg"), out));
    } else if (name == "sliceBeyondBound") {
        outcome = test::finish(m_codec.encode(wav, out, 7200001, 0));
    } else if (name == "existingOutput") {
        test::writeBytes(out, test::Bytes{1});
        outcome = test::finish(m_codec.encode(wav, out, std::nullopt, 0));
    } else if (name == "loneSurrogatePath") {
        QString bad = path("x");
        bad.append(QChar(0xD800));
        outcome = test::finish(m_codec.encode(wav, bad, std::nullopt, 0));
    }
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.codecStatus(), GetParam().status);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_codec_error_%1").arg(GetParam().status));
    if (name != "existingOutput") {
        EXPECT_FALSE(test::fileExists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, VeskVoiceCodecStatusTest,
                         ::testing::Values(StatusCase{"missingInput", 1}, StatusCase{"rate44100", 2},
                                           StatusCase{"emptySlice", 2}, StatusCase{"truncatedOgg", 4},
                                           StatusCase{"sliceBeyondBound", 5}, StatusCase{"existingOutput", 6},
                                           StatusCase{"loneSurrogatePath", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VeskVoiceCodecTest, MissingLibraryAtCallTimeIsUnavailable)
{
    QTemporaryDir empty;
    const VeskVoiceCodec absent(empty.path());
    const auto outcome = test::finish(absent.encode(writeWav("in.wav"), path("out.ogg"), std::nullopt, 0));
    EXPECT_TRUE(outcome.isStateError());
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_codec_unavailable"));
    EXPECT_FALSE(test::fileExists(path("out.ogg")));
}

TEST_F(VeskVoiceCodecTest, ExceptionTextCarriesTheCode)
{
    const VoiceCodecException error(4);
    EXPECT_EQ(error.code(), 4);
    EXPECT_EQ(error.toString(), QStringLiteral("voice_codec_error_4"));
    EXPECT_STREQ(error.what(), "voice_codec_error_4");
}

TEST_F(VeskVoiceCodecTest, NativeEngineFollowsTheLibrary)
{
    const NativeVoiceCodecEngine engine(std::make_shared<const VeskVoiceCodec>(test::builtProgramFolder()));
    EXPECT_TRUE(engine.available());
    QTemporaryDir empty;
    EXPECT_FALSE(NativeVoiceCodecEngine(std::make_shared<const VeskVoiceCodec>(empty.path())).available());
}

} // namespace
} // namespace vesk
