// An encrypted chat video as it really travels: ffmpeg's MP4, encrypted by
// the chat crypto service in 64 KiB frames, served by nginx with Range on
// the API host, and read through the relay whose codec decrypts each frame
// with the service.
#include "core/api/tolvane_api.h"
#include "core/crypto/chat_crypto_service.h"
#include "core/media/media_download_gate.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/relay/chunked_chat_media_codec.h"
#include "core/media/relay/content_media_relay.h"
#include "core/media/video_network_estimate.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

const QString kBlob = QStringLiteral("/api/messages/attachments/3f2504e0-4f89-41d3-9a0c-0305e82c3301/blob/");

class VideoApi final : public TolvaneApi {
public:
    static TolvaneApiOptions options()
    {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = 30'000'000;
        return options;
    }
    explicit VideoApi(Tag tag) : TolvaneApi(tag, options()) {}
    static std::shared_ptr<VideoApi> make() { return std::make_shared<VideoApi>(Tag()); }
};

struct VideoProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program while the event loop serves the relay.
VideoProgramRun runVideoProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120s);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

class ChatVideoThroughNginx : public ::testing::Test {
protected:
    ChatVideoThroughNginx()
        : nginx(NginxPeer::Options{.serverConfig = "location = " + kBlob.toLatin1() + " { rewrite ^ /chat.e2ee4 break; }\n",
                                   .loggedHeaders = {"range", "authorization"}})
    {
    }

    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        source = folder.filePath(QStringLiteral("chat.mp4"));
        const VideoProgramRun made = runVideoProgram(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                              QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                              QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                              QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-c:a"),
                              QStringLiteral("aac"), source});
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        plain = file.readAll();

        payload = std::make_shared<ChatEncryptedFileV4Payload>(blockingWait(service.encryptFileV4(
            ChatCryptoService::mediaChunkSize(QStringLiteral("video")), QStringLiteral("m-1"), QStringLiteral("c-1"),
            QStringLiteral("video"), source)));
        ASSERT_EQ(payload->fileBinding.value(u"chunk_size").toInt(), 65'536);
        QFile encrypted(payload->encryptedFile);
        ASSERT_TRUE(encrypted.open(QIODevice::ReadOnly));
        ASSERT_TRUE(nginx.writeFile(QStringLiteral("chat.e2ee4"), encrypted.readAll()));
        QString error;
        ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
        api->setToken(QStringLiteral("token-a"));
        startRelay();
    }

    void TearDown() override
    {
        if (relay) {
            TaskProbe<void> closing(relay->close());
            closing.wait();
        }
        api->close();
    }

    void startRelay()
    {
        const JsonObject binding = payload->fileBinding;
        auto codec = std::make_shared<ChunkedChatMediaCodec>(
            binding.value(u"plaintext_size").toInt(), binding.value(u"chunk_size").toInt(), QStringLiteral("video/mp4"),
            [this, binding](QByteArray frame, qint64 index) {
                return service.decryptFileV4Frame(binding, payload->fileKey.copy(), QStringLiteral("m-1"),
                                                  QStringLiteral("c-1"), std::move(frame), index, payload->nonceText);
            });
        ContentMediaLease::Options leaseOptions{[] { return true; }, true};
        leaseOptions.foregroundPlayback = [] { return true; };
        ContentMediaRelay::Options options;
        options.lease = std::make_shared<ContentMediaLease>(
            ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock}, std::move(leaseOptions));
        options.upstream = QUrl(QStringLiteral("https://api.vesk.test") + kBlob);
        options.apiBase = QUrl(QStringLiteral("https://api.vesk.test/api"));
        options.codec = std::move(codec);
        options.timers = &timers;
        TaskProbe<std::shared_ptr<ContentMediaRelay>> starting(ContentMediaRelay::start(options));
        ASSERT_TRUE(starting.wait());
        ASSERT_FALSE(starting.failed()) << starting.errorText().toStdString();
        relay = starting.value();
    }

    static QByteArray probe(const QString& input)
    {
        const VideoProgramRun probed = runVideoProgram(QStringLiteral("ffprobe"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                QStringLiteral("stream=index,codec_type,codec_name,width,height,nb_frames:format=duration"),
                                QStringLiteral("-of"), QStringLiteral("compact"), input});
        EXPECT_EQ(probed.exitCode, 0) << probed.err.constData();
        return probed.out;
    }

    QTemporaryDir folder;
    QString source;
    QByteArray plain;
    NginxPeer nginx;
    InMemorySecureStore store;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    SeededRandom random{21};
    ChatCryptoRuntime runtime;
    ChatCryptoService service{{store, clock, timers, random, runtime,
                               [this]() -> QCoro::Task<QString> { co_return QFileInfo(folder.path()).canonicalFilePath(); },
                               QCoreApplication::applicationPid()}};
    std::shared_ptr<ChatEncryptedFileV4Payload> payload;
    std::shared_ptr<TolvaneApi> api = VideoApi::make();
    MediaDownloadGate gate{4};
    VideoNetworkEstimate estimate;
    std::shared_ptr<ContentMediaRelay> relay;
};

TEST_F(ChatVideoThroughNginx, FfprobeThroughTheRelayReportsTheOriginalsStreamsAndDuration)
{
    const QByteArray direct = probe(source);
    ASSERT_TRUE(direct.contains("codec_type=video") && direct.contains("codec_type=audio")) << direct.constData();
    ASSERT_TRUE(direct.contains("duration=")) << direct.constData();
    EXPECT_EQ(probe(relay->uri().toString(QUrl::FullyEncoded)), direct);
    bool ranged = false;
    for (const NginxLogEntry& entry : nginx.accessLog()) {
        EXPECT_EQ(entry.uri, kBlob.toLatin1());
        EXPECT_EQ(entry.status, 206) << entry.named.value("range").constData();
        ranged = ranged || entry.named.value("range").startsWith("bytes=");
    }
    EXPECT_TRUE(ranged);
}

TEST_F(ChatVideoThroughNginx, RangedReadsThroughTheRelayEqualSlicesOfTheOriginal)
{
    const qint64 size = plain.size();
    struct Wanted {
        QString range;
        qint64 first;
        qint64 last;
    };
    QList<Wanted> cases{{QStringLiteral("0-0"), 0, 0},
                        {QStringLiteral("65535-65536"), 65'535, 65'536},
                        {QStringLiteral("70000-"), 70'000, size - 1},
                        {QStringLiteral("-500"), size - 500, size - 1},
                        {QStringLiteral("0-"), 0, size - 1}};
    QRandomGenerator pick(5);
    for (int i = 0; i < 8; ++i) {
        const qint64 first = pick.bounded(size);
        const qint64 last = first + pick.bounded(std::min<qint64>(size - first, 300'000));
        cases.append({QStringLiteral("%1-%2").arg(first).arg(last), first, last});
    }
    for (const Wanted& wanted : cases) {
        const QString out = folder.filePath(QStringLiteral("range.bin"));
        QFile::remove(out);
        const VideoProgramRun fetched = runVideoProgram(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"),
                                                         QStringLiteral("-r"), wanted.range, QStringLiteral("-o"), out,
                                                         relay->uri().toString(QUrl::FullyEncoded)});
        ASSERT_EQ(fetched.exitCode, 0) << wanted.range.toStdString() << fetched.err.constData();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == plain.sliced(wanted.first, wanted.last - wanted.first + 1))
            << wanted.range.toStdString();
    }
}

} // namespace
} // namespace vesk::test
