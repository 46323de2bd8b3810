// Preparing a received voice message for playback, with the decoded file
// kept by a real chat crypto service in a temporary folder.
#include "core/crypto/chat_crypto_service.h"
#include "core/crypto/chat_plaintext_markers.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/vesk_voice_codec/binding/binding_test_support.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/binding/prepare_chat_voice_source.h"
#include "vesk_voice_codec/binding/voice_codec_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vesk {
namespace {

class PrepareChatVoiceSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ChatPlaintextStore::FolderProvider folder = [this]() -> QCoro::Task<QString> {
            ++m_folderAsks;
            if (const std::shared_ptr<OneShot<void>> gate = m_folderGate) {
                co_await gate->wait();
            }
            co_return QFileInfo(m_plain.path()).canonicalFilePath();
        };
        m_crypto = std::make_shared<ChatCryptoService>(ChatCryptoService::Dependencies{
            m_store, m_clock, m_timers, m_random, m_cryptoRuntime, std::move(folder),
            QCoreApplication::applicationPid()});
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

    // No owner folder means nothing was ever allocated.
    bool allocatedNothing() const { return !m_crypto->plaintextStore().ownerFolder().has_value(); }

    QStringList plaintextFiles() const
    {
        const std::optional<QString> owner = m_crypto->plaintextStore().ownerFolder();
        QStringList files;
        for (const QString& name : owner ? QDir(*owner).entryList(QDir::Files) : QStringList()) {
            if (plaintext_markers::isPlaintextFileName(name)) {
                files.append(name);
            }
        }
        return files;
    }

    // Starts clearing every temporary plaintext file, as sign-out does.
    void clearPlaintext() { m_clearing.push_back(test::watch(m_crypto->clearTemporaryPlaintextFiles())); }

    VoiceConversionRuntime m_runtime = VoiceConversionRuntime::create(test::builtProgramFolder());
    QTemporaryDir m_dir;
    QTemporaryDir m_plain;
    InMemorySecureStore m_store;
    FakeClock m_clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource m_timers{m_clock};
    SeededRandom m_random{11};
    ChatCryptoRuntime m_cryptoRuntime;
    int m_folderAsks = 0;
    std::shared_ptr<OneShot<void>> m_folderGate;
    std::shared_ptr<ChatCryptoService> m_crypto;
    std::shared_ptr<test::FakeAttachmentCache> m_cache;
    ChatVoiceServices m_state;
    std::vector<std::shared_ptr<test::Outcome<void>>> m_clearing;
};

TEST_F(PrepareChatVoiceSourceTest, LocalOggOpusIsDecodedIntoATrackedTemporaryWav)
{
    const auto outcome = prepare(uriOf(voiceFile()), [] { return true; });
    ASSERT_TRUE(outcome.succeeded()) << outcome.errorText().toStdString();
    const PreparedVoiceSource& source = *outcome.value;
    const QString temporary = QUrl(source.uri()).toLocalFile();
    EXPECT_EQ(source.uri(), uriOf(temporary));
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), m_crypto->plaintextStore().ownerFolder().value_or(QString()));
    EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith(QLatin1StringView("vesk-chat-clear-")));
    EXPECT_EQ(QFileInfo(temporary).suffix(), QStringLiteral("wav"));
    EXPECT_EQ(plaintextFiles(), QStringList{QFileInfo(temporary).fileName()});
    EXPECT_TRUE(source.hasRelease());
    EXPECT_EQ(m_crypto->canonicalTemporaryPlaintext(temporary), temporary) << "tracked for its lifetime";
    EXPECT_TRUE(m_crypto->hasPendingReaper());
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
    EXPECT_FALSE(test::fileExists(temporary));
    EXPECT_FALSE(m_crypto->canonicalTemporaryPlaintext(temporary).has_value());
    EXPECT_TRUE(plaintextFiles().isEmpty());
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
    EXPECT_TRUE(allocatedNothing());
}

TEST_F(PrepareChatVoiceSourceTest, UnavailableLibrary)
{
    QTemporaryDir empty;
    m_runtime = VoiceConversionRuntime::create(empty.path());
    const auto outcome = prepare(uriOf(voiceFile()));
    EXPECT_TRUE(outcome.isStateError());
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_codec_unavailable"));
    EXPECT_TRUE(allocatedNothing());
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
    EXPECT_EQ(plaintextFiles().size(), 1) << "only the first was decoded";
}

TEST_F(PrepareChatVoiceSourceTest, OwnerChangedBeforeAllocation)
{
    const auto outcome = prepare(uriOf(voiceFile()), [] { return false; });
    EXPECT_EQ(outcome.errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_TRUE(allocatedNothing());
}

TEST_F(PrepareChatVoiceSourceTest, NoAllocationUnderAStaleGeneration)
{
    // The clear lands while the allocation waits for the plaintext folder.
    m_folderGate = std::make_shared<OneShot<void>>();
    auto engine = std::make_shared<test::ScriptedVoiceCodecEngine>();
    const auto outcome = test::watch(prepareChatVoiceSource(m_runtime, m_state, uriOf(voiceFile()), {}, engine));
    ASSERT_TRUE(test::runUntil([&] { return m_folderAsks == 1; }));
    clearPlaintext();
    m_folderGate->complete();
    ASSERT_TRUE(test::runUntil([&] { return outcome->finished; }));
    EXPECT_EQ(outcome->errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_EQ(engine->decodeCalls, 0);
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, GenerationMovedWhileQueuedSkipsTheDecode)
{
    // The first decode holds the queue until the test lets it go.
    auto busy = std::make_shared<test::ScriptedVoiceCodecEngine>();
    busy->hold = std::make_shared<OneShot<void>>();
    auto engine = std::make_shared<test::ScriptedVoiceCodecEngine>();
    const auto first = test::watch(prepareChatVoiceSource(m_runtime, m_state, uriOf(voiceFile("first.ogg")), {}, busy));
    ASSERT_TRUE(test::runUntil([&] { return busy->decodeCalls == 1; }));
    // The second's last check before its allocation; with the folder open the
    // allocation and the queueing follow without a wait.
    int secondChecks = 0;
    const auto second = test::watch(prepareChatVoiceSource(
        m_runtime, m_state, uriOf(voiceFile()), [&secondChecks] { return ++secondChecks, true; }, engine));
    ASSERT_TRUE(test::runUntil([&] { return secondChecks == 1; }));
    clearPlaintext(); // sign-out
    busy->hold->complete();
    ASSERT_TRUE(test::runUntil([&] { return first->finished && second->finished; }));
    EXPECT_EQ(first->errorText(), QStringLiteral("voice_owner_changed")) << "its tracking is refused";
    EXPECT_EQ(second->errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_EQ(secondChecks, 2) << "refused when its turn came, not at the allocation";
    EXPECT_EQ(engine->decodeCalls, 0);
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
    EXPECT_FALSE(m_crypto->hasPendingReaper()) << "never tracked";
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

TEST_F(PrepareChatVoiceSourceTest, RefusedTrackingIsAnOwnerChange)
{
    auto engine = std::make_shared<test::ScriptedVoiceCodecEngine>();
    engine->onDecode = [this](const QString&, const QString& output) {
        test::writeBytes(output, test::pcmWav(48000, 1, std::vector<int16_t>(480, 0)));
        clearPlaintext(); // during the decode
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
    EXPECT_FALSE(allocatedNothing());
    EXPECT_FALSE(m_crypto->hasPendingReaper());
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

} // namespace
} // namespace vesk
