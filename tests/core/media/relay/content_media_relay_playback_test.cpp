#include "core/media/relay/content_media_relay.h"

#include "core/api/tolvane_api.h"
#include "core/media/media_download_gate.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/video_network_estimate.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

const QString kFolder = QStringLiteral("api/content-media/shorts/0f8fad5b-d9cb-469f-a165-70867728950e/transcoded/");

class PlaybackApi final : public TolvaneApi {
public:
    static TolvaneApiOptions options()
    {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = 30'000'000;
        return options;
    }
    explicit PlaybackApi(Tag tag) : TolvaneApi(tag, options()) {}
    static std::shared_ptr<PlaybackApi> make() { return std::make_shared<PlaybackApi>(Tag()); }
};

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program while the event loop serves the relay.
ProgramRun run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, arguments);
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120s);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QStringList countFrames(const QString& input)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
            QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
            QStringLiteral("-of"), QStringLiteral("csv=p=0"), input};
}

// ffmpeg's HLS of a short test picture with sound, served by nginx with the
// test CA on api.vesk.test, the relay in front through a real API client.
class RelayPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        const QString hls = nginx.rootDir() + u'/' + kFolder + QStringLiteral("hls");
        ASSERT_TRUE(QDir().mkpath(hls));
        const ProgramRun made = run(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                              QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                              QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                              QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"),
                              QStringLiteral("50"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                              QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
                              QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                              QStringLiteral("-hls_segment_filename"), QStringLiteral("segment_%05d.ts"),
                              QStringLiteral("feed_hd.m3u8")},
                             hls);
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        ASSERT_TRUE(nginx.writeFile(kFolder + QStringLiteral("hls/master.m3u8"),
                                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=320x180\nfeed_hd.m3u8\n"));
        QString error;
        ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
        api->setToken(QStringLiteral("token-a"));
    }

    void TearDown() override
    {
        if (relay) {
            TaskProbe<void> closing(relay->close());
            closing.wait();
        }
        api->close();
    }

    void startRelay(const QString& upstreamPath)
    {
        ContentMediaLease::Options leaseOptions{[this] { return current; }, false};
        leaseOptions.foregroundPlayback = [] { return true; };
        ContentMediaRelay::Options options;
        options.lease = std::make_shared<ContentMediaLease>(
            ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock}, std::move(leaseOptions));
        options.upstream = QUrl(QStringLiteral("https://api.vesk.test/") + upstreamPath);
        options.apiBase = QUrl(QStringLiteral("https://api.vesk.test/api"));
        options.timers = &timers;
        TaskProbe<std::shared_ptr<ContentMediaRelay>> starting(ContentMediaRelay::start(options));
        ASSERT_TRUE(starting.wait());
        ASSERT_FALSE(starting.failed()) << starting.errorText().toStdString();
        relay = starting.value();
    }

    NginxPeer nginx{NginxPeer::Options{.loggedHeaders = {"authorization"}}};
    std::shared_ptr<TolvaneApi> api = PlaybackApi::make();
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    MediaDownloadGate gate{4};
    VideoNetworkEstimate estimate;
    bool current = true;
    std::shared_ptr<ContentMediaRelay> relay;
};

TEST_F(RelayPlaybackTest, FfprobeThroughTheRelayCountsTheFramesOfTheFiles)
{
    startRelay(kFolder + QStringLiteral("hls/master.m3u8"));
    const ProgramRun direct = run(QStringLiteral("ffprobe"),
                           countFrames(nginx.rootDir() + u'/' + kFolder + QStringLiteral("hls/feed_hd.m3u8")));
    ASSERT_EQ(direct.exitCode, 0) << direct.err.constData();
    const ProgramRun relayed = run(QStringLiteral("ffprobe"), countFrames(relay->uri().toString(QUrl::FullyEncoded)));
    ASSERT_EQ(relayed.exitCode, 0) << relayed.err.constData();
    EXPECT_EQ(relayed.out.trimmed().split('\n').first(), direct.out.trimmed().split('\n').first());
    EXPECT_EQ(relayed.out.trimmed().split('\n').first(), "100");

    const QList<NginxLogEntry> log = nginx.accessLog();
    ASSERT_GE(log.size(), 4) << "master, media playlist and both segments";
    for (const NginxLogEntry& entry : log) {
        EXPECT_EQ(entry.named.value("authorization"), "Token token-a") << entry.uri.constData();
        EXPECT_TRUE(entry.uri.startsWith('/' + kFolder.toLatin1())) << entry.uri.constData();
    }
}

TEST_F(RelayPlaybackTest, FfmpegsOwnDateTimePlaylistIsRefusedAndFfprobeFails)
{
    const QString hls = nginx.rootDir() + u'/' + kFolder + QStringLiteral("hls");
    const ProgramRun made = run(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25"), QStringLiteral("-t"),
                          QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                          QStringLiteral("ultrafast"), QStringLiteral("-f"), QStringLiteral("hls"),
                          QStringLiteral("-hls_flags"), QStringLiteral("program_date_time"),
                          QStringLiteral("-hls_segment_filename"), QStringLiteral("segment_%05d.ts"),
                          QStringLiteral("mobile_low.m3u8")},
                         hls);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    startRelay(kFolder + QStringLiteral("hls/mobile_low.m3u8"));
    const ProgramRun relayed = run(QStringLiteral("ffprobe"), countFrames(relay->uri().toString(QUrl::FullyEncoded)));
    EXPECT_NE(relayed.exitCode, 0);
    EXPECT_TRUE(relayed.out.trimmed().isEmpty()) << relayed.out.constData();
}

TEST_F(RelayPlaybackTest, AMasterWithCodecsIsRefusedAndFfprobeFails)
{
    ASSERT_TRUE(nginx.writeFile(kFolder + QStringLiteral("hls/playlist.m3u8"),
                                "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=320x180,"
                                "CODECS=\"avc1.42c00d,mp4a.40.2\"\nfeed_hd.m3u8\n"));
    startRelay(kFolder + QStringLiteral("hls/playlist.m3u8"));
    const ProgramRun relayed = run(QStringLiteral("ffprobe"), countFrames(relay->uri().toString(QUrl::FullyEncoded)));
    EXPECT_NE(relayed.exitCode, 0);
}

} // namespace
} // namespace vesk::test
