// Preparing a received voice message for playback.
#include "tests/vesk_voice_codec/binding/binding_test_support.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/binding/prepare_chat_voice_source.h"
#include "vesk_voice_codec/binding/voice_codec_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vesk {
namespace {

class PrepareChatVoiceSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_crypto = std::make_shared<test::FakeChatCrypto>(m_plain.path());
        m_cache = std::make_shared<test::FakeAttachmentCache>();
        m_state = ChatVoiceServices{m_crypto, m_cache, [] { return QStringLiteral("42"); }};
    }

    QString voiceFile(const char* name = "voice.ogg", double seconds = 0.7)
    {
        const QString wav = m_dir.filePath(QStringLiteral("source.wav"));
        const QString ogg = m_dir.filePath(QString::fromLatin1(name));
        const auto frames = static_cast<uint64_t>(seconds * 16000);
        test::writeBytes(wav, test::pcmWav(16000, 1, test::sineSamples(16000, 1, frames, 500)));
        EXPECT_EQ(test::encodeFile(wav, ogg), 0);
        QFile::remove(wav);
        return ogg;
    }

    static QString uriOf(const QString& file) { return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded); }

    test::Outcome<PreparedVoiceSource> prepare(const QString& source, std::function<bool()> isCurrent = {},
                                               std::shared_ptr<const VoiceCodecEngine> codec = {})
    {
        return test::finish(prepareChatVoiceSource(m_runtime, m_state, source, std::move(isCurrent), std::move(codec)));
    }

    QStringList plaintextFiles() const { return QDir(m_plain.path()).entryList(QDir::Files); }

    VoiceConversionRuntime m_runtime = VoiceConversionRuntime::create(test::builtProgramFolder());
    QTemporaryDir m_dir;
    QTemporaryDir m_plain;
    std::shared_ptr<test::FakeChatCrypto> m_crypto;
    std::shared_ptr<test::FakeAttachmentCache> m_cache;
    ChatVoiceServices m_state;
};

TEST_F(PrepareChatVoiceSourceTest, LocalOggOpusIsDecodedIntoATrackedTemporaryWav)
{
    const auto outcome = prepare(uriOf(voiceFile()), [] { return true; });
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
    const PreparedVoiceSource& source = *outcome.value;
    ASSERT_EQ(m_crypto->allocated.size(), 1);
    const QString temporary = m_crypto->allocated.front();
    EXPECT_EQ(m_crypto->extensions, QStringList{QStringLiteral("wav")});
    EXPECT_EQ(source.uri(), uriOf(temporary));
    EXPECT_TRUE(source.hasRelease());
    EXPECT_EQ(m_crypto->tracked, QStringList{temporary});
    ASSERT_EQ(m_cache->registered.size(), 1);
    EXPECT_EQ(m_cache->registered.front(), std::make_pair(QStringLiteral("42"), temporary));

    const auto wav = test::parseWav(test::readBytes(temporary));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 48000u);
    EXPECT_EQ(wav->frames(), 33600u);

    // Closing twice releases once.
    PreparedVoiceSource copy = source;
    ASSERT_TRUE(test::finish(copy.close()).succeeded());
    ASSERT_TRUE(test::finish(copy.close()).succeeded());
    ASSERT_TRUE(test::finish(PreparedVoiceSource(source).close()).succeeded());
    EXPECT_TRUE(source.closed());
    EXPECT_EQ(m_crypto->discarded, QStringList{temporary});
    EXPECT_FALSE(test::fileExists(temporary));
}

TEST_F(PrepareChatVoiceSourceTest, OtherSourcesComeBackUnchanged)
{
    const QString wav = m_dir.filePath(QStringLiteral("voice.wav"));
    test::writeBytes(wav, test::pcmWav(48000, 1, {1, 2, 3}));
    const QString mp3 = m_dir.filePath(QStringLiteral("voice.mp3"));
    test::writeBytes(mp3, test::Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0});
    const QString ogg = voiceFile();
    const QStringList sources{QStringLiteral("https://media.vesk.test/voice.ogg"),
                              uriOf(wav),
                              uriOf(mp3),
                              uriOf(m_dir.filePath(QStringLiteral("missing.ogg"))),
                              uriOf(m_dir.path()),
                              ogg, // a bare path is no URI of scheme file
                              QStringLiteral("file://%zz")};
    for (const QString& given : sources) {
        const auto outcome = prepare(given, [] { return false; });
        ASSERT_TRUE(outcome.succeeded()) << given.toStdString() << outcome.errorText().toStdString();
        EXPECT_EQ(outcome.value->uri(), given);
        EXPECT_FALSE(outcome.value->hasRelease());
        ASSERT_TRUE(test::finish(PreparedVoiceSource(*outcome.value).close()).succeeded());
    }
    EXPECT_TRUE(m_crypto->allocated.isEmpty());
    EXPECT_TRUE(m_crypto->discarded.isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, UnavailableLibrary)
{
    QTemporaryDir empty;
    m_runtime = VoiceConversionRuntime::create(empty.path());
    const auto outcome = prepare(uriOf(voiceFile()));
    EXPECT_TRUE(outcome.isStateError());
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_codec_unavailable"));
    EXPECT_TRUE(m_crypto->allocated.isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, SizeBoundIs64MiBInclusive)
{
    auto engine = std::make_shared<test::ScriptedVoiceCodecEngine>();
    const QString ogg = voiceFile();
    ASSERT_TRUE(QFile::resize(ogg, qint64{64} * 1024 * 1024));
    const auto atBound = prepare(uriOf(ogg), {}, engine);
    EXPECT_TRUE(atBound.succeeded()) << atBound.errorText().toStdString();
    EXPECT_EQ(engine->decodeCalls, 1);

    ASSERT_TRUE(QFile::resize(ogg, qint64{64} * 1024 * 1024 + 1));
    const auto over = prepare(uriOf(ogg), {}, engine);
    EXPECT_TRUE(over.isFormatError());
    EXPECT_EQ(over.errorText(), QStringLiteral("voice_codec_input_limit"));
    EXPECT_EQ(engine->decodeCalls, 1);
    EXPECT_EQ(m_crypto->allocated.size(), 1);
}

TEST_F(PrepareChatVoiceSourceTest, OwnerChangedBeforeAllocation)
{
    const auto outcome = prepare(uriOf(voiceFile()), [] { return false; });
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_TRUE(m_crypto->allocated.isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, NoAllocationUnderAStaleGeneration)
{
    m_crypto->refuseAllocation = true;
    const auto outcome = prepare(uriOf(voiceFile()));
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_TRUE(m_crypto->discarded.isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, GenerationMovedWhileQueuedSkipsTheDecode)
{
    auto engine = std::make_shared<test::ScriptedVoiceCodecEngine>();
    // Keep the queue busy with a real decode of a long file first.
    const QString longOgg = voiceFile("long.ogg", 30.0);
    const auto first = test::watch(prepareChatVoiceSource(m_runtime, m_state, uriOf(longOgg), {}, nullptr));
    const auto second = test::watch(prepareChatVoiceSource(m_runtime, m_state, uriOf(voiceFile()), {}, engine));
    ASSERT_TRUE(test::runUntil([&] { return m_crypto->allocated.size() == 2; }));
    m_crypto->generation = 2; // sign-out cleared the plaintext
    ASSERT_TRUE(test::runUntil([&] { return first->finished && second->finished; }));
    EXPECT_EQ(first->errorText(), QStringLiteral("voice_owner_changed")) << "its tracking is refused";
    EXPECT_EQ(second->errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_EQ(engine->decodeCalls, 0);
    QStringList discarded = m_crypto->discarded;
    QStringList allocated = m_crypto->allocated;
    discarded.sort();
    allocated.sort();
    EXPECT_EQ(discarded, allocated);
    EXPECT_TRUE(plaintextFiles().isEmpty());
    EXPECT_TRUE(m_cache->registered.isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, OwnerChangedDuringTheDecodeDiscardsTheWav)
{
    auto engine = std::make_shared<test::ScriptedVoiceCodecEngine>();
    bool owned = true;
    engine->onDecode = [&owned](const QString&, const QString& output) {
        test::writeBytes(output, test::pcmWav(48000, 1, std::vector<int16_t>(480, 0)));
        owned = false;
    };
    const auto outcome = prepare(uriOf(voiceFile()), [&owned] { return owned; }, engine);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_EQ(m_crypto->discarded, m_crypto->allocated);
    EXPECT_TRUE(m_crypto->tracked.isEmpty());
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, RefusedTrackingIsAnOwnerChange)
{
    auto engine = std::make_shared<test::ScriptedVoiceCodecEngine>();
    const auto crypto = m_crypto;
    engine->onDecode = [crypto](const QString&, const QString& output) {
        test::writeBytes(output, test::pcmWav(48000, 1, std::vector<int16_t>(480, 0)));
        ++crypto->generation; // cleared during the decode
    };
    const auto outcome = prepare(uriOf(voiceFile()), {}, engine);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_TRUE(m_cache->registered.isEmpty());
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, DecodeFailureDiscardsTheWavAndReportsTheStatus)
{
    // Passes the sniffing, fails the decoder.
    const QString ogg = voiceFile();
    test::Bytes bytes = test::readBytes(ogg);
    bytes.resize(bytes.size() - 3);
    test::writeBytes(ogg, bytes);
    const auto outcome = prepare(uriOf(ogg));
    EXPECT_EQ(outcome.codecStatus(), 4);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_codec_error_4"));
    EXPECT_EQ(m_crypto->discarded, m_crypto->allocated);
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

} // namespace
} // namespace vesk
