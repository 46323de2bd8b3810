// Finishing a voice recording: WAV -> Ogg Opus through the real library.
#include "tests/vesk_voice_codec/binding/binding_test_support.h"
#include "tests/vesk_voice_codec/support/ogg_test_pages.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/binding/encode_voice_recording.h"
#include "vesk_voice_codec/binding/voice_conversion_queue.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

class EncodeVoiceRecordingTest : public ::testing::Test {
protected:
    QString writeWav(const char* name, uint32_t rate = 48000, double seconds = 1.0)
    {
        const QString file = m_dir.filePath(QString::fromLatin1(name));
        const auto frames = static_cast<uint64_t>(seconds * rate);
        test::writeBytes(file, test::pcmWav(rate, 1, test::sineSamples(rate, 1, frames, 440)));
        return file;
    }

    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    VoiceConversionRuntime m_runtime = VoiceConversionRuntime::create(test::builtProgramFolder());
    QTemporaryDir m_dir;
};

TEST_F(EncodeVoiceRecordingTest, WavBecomesOggOpusNextToItAndTheRecordingGoes)
{
    const QString recording = writeWav("recording.wav");
    const auto outcome = test::finish(encodeVoiceRecording(m_runtime, recording));
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
    const QString output = *outcome.value;
    EXPECT_EQ(QFileInfo(output).absolutePath(), QFileInfo(recording).absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vesk-voice-[0-9a-f]{32}\\.ogg$"))
                    .match(QFileInfo(output).fileName())
                    .hasMatch())
        << output.toStdString();
    EXPECT_FALSE(test::fileExists(recording));
    EXPECT_EQ(entries(), QStringList{QFileInfo(output).fileName()});
    const test::OpusStreamParts parts = test::opusPartsOf(test::readBytes(output));
    EXPECT_EQ(test::parseOggPages(test::readBytes(output)).back().granule, 48000u + parts.preSkip());
}

TEST_F(EncodeVoiceRecordingTest, KeepsOnlyTheSlice)
{
    const QString recording = writeWav("recording.wav");
    const auto outcome = test::finish(
        encodeVoiceRecording(m_runtime, recording, {.endMs = 600, .isCurrent = [] { return true; }, .startMs = 100}));
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
    const test::Bytes bytes = test::readBytes(*outcome.value);
    EXPECT_EQ(test::parseOggPages(bytes).back().granule, 24000u + test::opusPartsOf(bytes).preSkip());
}

TEST_F(EncodeVoiceRecordingTest, OutputNamesAreFresh)
{
    const auto a = test::finish(encodeVoiceRecording(m_runtime, writeWav("a.wav")));
    const auto b = test::finish(encodeVoiceRecording(m_runtime, writeWav("b.wav")));
    ASSERT_TRUE(a.succeeded() && b.succeeded());
    EXPECT_NE(*a.value, *b.value);
}

TEST_F(EncodeVoiceRecordingTest, NonWavRecordingComesBackUntouchedEvenWithoutTheLibrary)
{
    const QString aac = m_dir.filePath(QStringLiteral("recording.m4a"));
    test::writeBytes(aac, test::Bytes{0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'M', '4', 'A', ' '});
    QTemporaryDir empty;
    const auto absent = VoiceConversionRuntime::create(empty.path());
    for (const auto& runtime : {m_runtime, absent}) {
        const auto outcome = test::finish(encodeVoiceRecording(runtime, aac, {.isCurrent = [] { return false; }}));
        ASSERT_TRUE(outcome.succeeded());
        EXPECT_EQ(*outcome.value, aac);
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("recording.m4a")});
}

TEST_F(EncodeVoiceRecordingTest, WithoutTheLibraryNothingIsCreated)
{
    const QString recording = writeWav("recording.wav");
    QTemporaryDir empty;
    const auto outcome = test::finish(encodeVoiceRecording(VoiceConversionRuntime::create(empty.path()), recording));
    EXPECT_TRUE(outcome.isStateError());
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_codec_unavailable"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("recording.wav")});
}

TEST_F(EncodeVoiceRecordingTest, OwnerChangedBeforeStarting)
{
    const QString recording = writeWav("recording.wav");
    const auto outcome = test::finish(encodeVoiceRecording(m_runtime, recording, {.isCurrent = [] { return false; }}));
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("recording.wav")});
}

TEST_F(EncodeVoiceRecordingTest, OwnerChangedDuringTheConversionRemovesTheOutput)
{
    const QString recording = writeWav("recording.wav");
    // True before the start and at the queue turn, false once it ran.
    auto calls = std::make_shared<int>(0);
    const auto outcome = test::finish(
        encodeVoiceRecording(m_runtime, recording, {.isCurrent = [calls] { return ++*calls <= 2; }}));
    EXPECT_EQ(*calls, 3);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("recording.wav")}) << "output deleted, recording kept";
}

TEST_F(EncodeVoiceRecordingTest, LibraryStatusFailsAndKeepsTheRecording)
{
    const QString recording = writeWav("recording.wav", 44100, 0.5);
    const auto outcome = test::finish(encodeVoiceRecording(m_runtime, recording));
    EXPECT_EQ(outcome.codecStatus(), 2) << "44.1 kHz is refused by design";
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_codec_error_2"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("recording.wav")});
}

TEST_F(EncodeVoiceRecordingTest, SimultaneousRecordingsRunOneAfterAnotherAndAFailureStopsNothing)
{
    const QString bad = writeWav("a-bad.wav", 44100, 0.5);
    const QString good = writeWav("b-good.wav", 16000, 2.0);
    const auto first = test::watch(encodeVoiceRecording(m_runtime, bad));
    const auto second = test::watch(encodeVoiceRecording(m_runtime, good));
    ASSERT_TRUE(test::runUntil([&] { return first->finished && second->finished; }));
    EXPECT_EQ(first->codecStatus(), 2);
    ASSERT_TRUE(second->succeeded()) << second->errorText().toStdString();
    EXPECT_FALSE(test::fileExists(good));
    EXPECT_TRUE(test::fileExists(bad));
}

TEST_F(EncodeVoiceRecordingTest, OwnerChangedWhileQueuedNeverCallsTheLibrary)
{
    const QString longRecording = writeWav("a-long.wav", 48000, 20.0);
    const QString queued = writeWav("b-queued.wav");
    bool owned = true;
    const auto first = test::watch(encodeVoiceRecording(m_runtime, longRecording));
    const auto second = test::watch(encodeVoiceRecording(m_runtime, queued, {.isCurrent = [&owned] { return owned; }}));
    owned = false;
    ASSERT_TRUE(test::runUntil([&] { return first->finished && second->finished; }));
    ASSERT_TRUE(first->succeeded());
    EXPECT_EQ(second->errorText(), QStringLiteral("voice_owner_changed"));
    // Only the first recording's output exists besides the queued recording.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("b-queued.wav"), QFileInfo(*first->value).fileName()}));
}

} // namespace
} // namespace vesk
