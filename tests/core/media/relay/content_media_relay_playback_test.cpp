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
#include <QUrlQuery>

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
    RelayPlaybackTest() : RelayPlaybackTest(NginxPeer::Options{.loggedHeaders = {"authorization"}}) {}
    explicit RelayPlaybackTest(NginxPeer::Options options) : nginx(std::move(options)) {}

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

    NginxPeer nginx;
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

TEST_F(RelayPlaybackTest, MpvPlaysThroughTheRelayToTheEnd)
{
    startRelay(kFolder + QStringLiteral("hls/master.m3u8"));
    const ProgramRun played = run(QStringLiteral("mpv"),
                                  {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                                   QStringLiteral("--msg-level=all=warn"), relay->uri().toString(QUrl::FullyEncoded)});
    EXPECT_EQ(played.exitCode, 0) << played.err.constData() << played.out.constData();
    int segments = 0;
    for (const NginxLogEntry& entry : nginx.accessLog()) {
        segments += entry.uri.contains("/hls/segment_") ? 1 : 0;
    }
    EXPECT_GE(segments, 2) << "both segments were read";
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

const QString kVideoRoute = QStringLiteral(
    "api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/");
const QByteArray kQueryGeneration = "0123456789abcdef0123456789abcdef";
const QByteArray kQuerySource = QByteArray(64, 'e');

// The query form: one route, the file picked by its "rendition" parameter.
class RelayQueryPlaybackTest : public RelayPlaybackTest {
protected:
    RelayQueryPlaybackTest()
        : RelayPlaybackTest(NginxPeer::Options{
              .serverConfig = "location = /" + kVideoRoute.toLatin1() + " { rewrite ^ /q/$arg_rendition.bin break; }\n",
              .loggedHeaders = {"authorization"}})
    {
    }
};

TEST_F(RelayQueryPlaybackTest, TheRenditionSwitchesWhileGenerationAndSourceStay)
{
    const QString folder = nginx.rootDir() + QStringLiteral("/q");
    ASSERT_TRUE(QDir().mkpath(folder));
    const ProgramRun made = run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x180:rate=25"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440"), QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"),
         QStringLiteral("50"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("hls"),
         QStringLiteral("-hls_time"), QStringLiteral("2"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
         QStringLiteral("-hls_segment_type"), QStringLiteral("fmp4"), QStringLiteral("-hls_flags"),
         QStringLiteral("single_file"), QStringLiteral("feed_hd.m3u8")},
        folder);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    QFile playlist(folder + QStringLiteral("/feed_hd.m3u8"));
    ASSERT_TRUE(playlist.open(QIODevice::ReadOnly));
    QByteArray media = playlist.readAll();
    ASSERT_TRUE(media.contains("feed_hd.m4s"));
    media.replace("feed_hd.m4s", "?rendition=feed_hd&generation=" + kQueryGeneration);
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/feed_hd.m4s"), folder + QStringLiteral("/feed_hd.bin")));
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("q/hls_feed_hd.bin"), media));
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("q/master.bin"),
                                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=320x180\n?rendition=hls_feed_hd&"
                                "generation=" + kQueryGeneration + "\n"));

    startRelay(kVideoRoute + QStringLiteral("?rendition=master&generation=") + QString::fromLatin1(kQueryGeneration) +
               QStringLiteral("&source=") + QString::fromLatin1(kQuerySource));
    // Debian's ffmpeg checks a segment's format against its URL's extension, and
    // the query form's segments share the playlist's "stream.m3u8" path.
    QStringList args = countFrames(relay->uri().toString(QUrl::FullyEncoded));
    args.prepend(QStringLiteral("0"));
    args.prepend(QStringLiteral("-extension_picky"));
    const ProgramRun relayed = run(QStringLiteral("ffprobe"), args);
    QByteArray seen;
    for (const NginxLogEntry& entry : nginx.accessLog()) {
        seen += entry.method + ' ' + entry.uri + ' ' + QByteArray::number(entry.status) + ' ' + entry.headers.value("range") + '\n';
    }
    ASSERT_EQ(relayed.exitCode, 0) << relayed.err.constData() << seen.constData();
    EXPECT_EQ(relayed.out.trimmed().split('\n').first(), "100");

    QSet<QByteArray> renditions;
    for (const NginxLogEntry& entry : nginx.accessLog()) {
        const QUrlQuery query(QString::fromLatin1(entry.uri.sliced(entry.uri.indexOf('?') + 1)));
        renditions.insert(query.queryItemValue(QStringLiteral("rendition")).toLatin1());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("generation")).toLatin1(), kQueryGeneration);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("source")).toLatin1(), kQuerySource);
        EXPECT_EQ(entry.named.value("authorization"), "Token token-a");
    }
    EXPECT_EQ(renditions, (QSet<QByteArray>{"master", "hls_feed_hd", "feed_hd"}));
}

} // namespace
} // namespace vesk::test
