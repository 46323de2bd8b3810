#include "core/media/state/app_video_controller.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/playback/windows_hls_player.h"
#include "core/media/relay/content_media_relay.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "plugins/mpv/linux_mpv_components.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test::app_video_mpv {
namespace {

using namespace std::chrono_literals;

const QString kVideoPath =
    QStringLiteral("/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/");
const QByteArray kGeneration = "0123456789abcdef0123456789abcdef";
const QByteArray kSource(64, 'e');

QUrl scoped()
{
    return QUrl(QStringLiteral("https://api.vesk.test") + kVideoPath);
}

// The part of `bytes` a Range header asks for, as a 206; the whole file
// without one.
ScriptedResponse ranged(const QByteArray& bytes, const QByteArray& range)
{
    static const QRegularExpression form(QStringLiteral("^bytes=([0-9]+)-([0-9]*)$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(range));
    if (!match.hasMatch()) {
        ScriptedResponse whole = ScriptedResponse::text(200, bytes, "video/mp4");
        whole.headers.set("Accept-Ranges", "bytes");
        return whole;
    }
    const qint64 from = match.captured(1).toLongLong();
    const qint64 last = match.captured(2).isEmpty() ? bytes.size() - 1
                                                    : std::min<qint64>(match.captured(2).toLongLong(), bytes.size() - 1);
    if (from >= bytes.size() || last < from) {
        ScriptedResponse refused = ScriptedResponse::text(416, {});
        refused.headers.set("Content-Range", "bytes */" + QByteArray::number(bytes.size()));
        return refused;
    }
    ScriptedResponse part = ScriptedResponse::text(206, bytes.mid(from, last - from + 1), "video/mp4");
    part.headers.set("Accept-Ranges", "bytes");
    part.headers.set("Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(last) + '/' +
                                             QByteArray::number(bytes.size()));
    return part;
}

class RuntimeCaches final : public AppStateMediaCaches {
public:
    explicit RuntimeCaches(MediaRuntime& runtime) : m_runtime(runtime) {}
    QCoro::Task<void> resetSession() override { co_return; }
    QCoro::Task<void> clearPostImageAccount(QString) override { co_return; }
    MediaRuntime* mediaRuntime() override { return &m_runtime; }

private:
    MediaRuntime& m_runtime;
};

// A scoped post video end to end: the fake service answers the manifest and
// serves ffmpeg's HLS (one fragmented MP4 read by ranges, the query form)
// on the same route, the account's relay sits in front, and real libmpv
// without outputs plays the relay's URL through the HLS player.
class AppVideoControllerMpvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_NO_FATAL_FAILURE(makeHls());
        service.on("GET", kVideoPath, [this](const RecordedRequest& request) { return answer(request); });
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();

        LinuxMpvSettings settings;
        settings.videoOutput = QStringLiteral("null");
        settings.audioOutput = QStringLiteral("null");
        libraries.reset(dynamic_cast<MpvLibrariesComponent*>(
            createLinuxMpvLibraries(QStringLiteral("test.mpv"), settings).release()));
        output.reset(dynamic_cast<MpvVideoOutputComponent*>(createLinuxMpvVideoOutput(QStringLiteral("test.out")).release()));
        ASSERT_TRUE(libraries && output && libraries->isAvailable());
        hls = std::make_unique<WindowsHlsPlayer>(*libraries, *output);

        MediaRuntime::Options media;
        media.secureStore = std::make_shared<InMemorySecureStore>();
        media.timers = timers.get();
        media.clock = &clock;
        media.base = folder.path();
        media.videoBackend = hls.get();
        runtime = std::make_unique<MediaRuntime>(std::move(media));
        AppStateServices services;
        services.preferences = std::make_shared<InMemoryPreferencesStore>();
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
        services.timers = timers;
        services.clock = &clock;
        services.mediaCaches = std::make_shared<RuntimeCaches>(*runtime);
        state = std::make_unique<AppState>(std::move(services));
        state->setSessionCredentials(QStringLiteral("token-a"), QStringLiteral("Token"), QStringLiteral("session-1"));
    }

    void TearDown() override
    {
        if (controller) {
            service.releaseHeld();
            TaskProbe<void> disposing(controller->dispose());
            disposing.wait();
        }
        controller.reset();
        runtime.reset();
        hls.reset();
    }

    void makeHls()
    {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(folder.path());
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                      QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("50"),
                      QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("hls"),
                      QStringLiteral("-hls_time"), QStringLiteral("2"), QStringLiteral("-hls_playlist_type"),
                      QStringLiteral("vod"), QStringLiteral("-hls_segment_type"), QStringLiteral("fmp4"),
                      QStringLiteral("-hls_flags"), QStringLiteral("single_file"), QStringLiteral("feed_hd.m3u8")});
        ASSERT_TRUE(ffmpeg.waitForFinished(120'000)) << "ffmpeg did not finish";
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
        QFile playlist(folder.filePath(QStringLiteral("feed_hd.m3u8")));
        QFile file(folder.filePath(QStringLiteral("feed_hd.m4s")));
        ASSERT_TRUE(playlist.open(QIODevice::ReadOnly) && file.open(QIODevice::ReadOnly));
        mediaPlaylist = playlist.readAll();
        ASSERT_TRUE(mediaPlaylist.contains("feed_hd.m4s"));
        mediaPlaylist.replace("feed_hd.m4s", "?rendition=feed_hd&generation=" + kGeneration);
        media = file.readAll();
    }

    // One route, the file chosen by "rendition" as the service does it.
    ScriptedResponse answer(const RecordedRequest& request)
    {
        const QString rendition = request.query.queryItemValue(QStringLiteral("rendition"));
        ScriptedResponse response;
        if (rendition == u"manifest") {
            response = ScriptedResponse::json(200, "{\"schema\":1,\"original_url\":\"?source=" + kSource +
                                                       "\",\"hls_url\":\"?rendition=master&generation=" + kGeneration +
                                                       "&source=" + kSource + "\"}");
        } else if (rendition == u"master") {
            response = ScriptedResponse::text(200,
                                              "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=320x180\n"
                                              "?rendition=hls_feed_hd&generation=" + kGeneration + '\n',
                                              "application/vnd.apple.mpegurl");
        } else if (rendition == u"hls_feed_hd") {
            response = ScriptedResponse::text(200, mediaPlaylist, "application/vnd.apple.mpegurl");
        } else if (rendition == u"feed_hd") {
            response = ranged(media, request.header("range"));
            if (holdMedia) {
                response = ScriptedResponse::held(response);
            }
        } else {
            response = ScriptedResponse::text(404, "unknown rendition");
        }
        return response;
    }

    AccountVideoController* account()
    {
        controller = createAppVideoController(scoped(), {.state = state.get()});
        return qobject_cast<AccountVideoController*>(controller.get());
    }

    [[nodiscard]] int mediaReads() const
    {
        int reads = 0;
        for (const RecordedRequest& request : service.requestsTo(kVideoPath)) {
            reads += request.query.queryItemValue(QStringLiteral("rendition")) == u"feed_hd" ? 1 : 0;
        }
        return reads;
    }

    // What the service was asked, for failure messages.
    [[nodiscard]] std::string seen() const
    {
        QByteArray lines;
        for (const RecordedRequest& request : service.requests()) {
            lines += request.method + ' ' + request.target + " range=" + request.header("range") + '\n';
        }
        return lines.toStdString();
    }

    static bool refuses(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return !socket.waitForConnected(5000);
    }

    QTemporaryDir folder;
    QByteArray mediaPlaylist;
    QByteArray media;
    bool holdMedia = false;
    FakeService service;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::unique_ptr<MpvLibrariesComponent> libraries;
    std::unique_ptr<MpvVideoOutputComponent> output;
    std::unique_ptr<WindowsHlsPlayer> hls;
    std::unique_ptr<MediaRuntime> runtime;
    std::unique_ptr<AppState> state;
    std::unique_ptr<VideoController> controller;
};

TEST_F(AppVideoControllerMpvTest, AScopedPostVideoInitialisesInLibmpvThroughTheRelay)
{
    AccountVideoController* made = account();
    ASSERT_NE(made, nullptr);
    TaskProbe<void> initialising(made->initialize());
    ASSERT_TRUE(waitUntil([&] { return initialising.done(); }, 60s));
    ASSERT_FALSE(initialising.failed()) << initialising.errorText().toStdString() << '\n' << seen();
    // libmpv reports the loaded stream after the player exists.
    ASSERT_TRUE(waitUntil([&] { return made->initialised() || !made->errorDescription().isEmpty(); }, 60s));
    EXPECT_TRUE(made->initialised()) << made->errorDescription().toStdString() << '\n' << seen();
    EXPECT_GT(made->durationMicros(), 3'000'000) << "the four seconds of the file";
    EXPECT_TRUE(made->isHls());
    ASSERT_TRUE(made->relay());
    EXPECT_EQ(hls->sessionCount(), 1);
    EXPECT_GE(mediaReads(), 1) << "libmpv read the video through the relay";
    for (const RecordedRequest& request : service.requestsTo(kVideoPath)) {
        EXPECT_EQ(request.header("authorization"), "Token token-a") << request.target.constData();
    }
    EXPECT_TRUE(isAppVideoControllerCurrent(made));
}

TEST_F(AppVideoControllerMpvTest, SwitchingAccountsWhileLibmpvInitialisesEndsItAndClosesTheRelay)
{
    holdMedia = true;
    AccountVideoController* made = account();
    ASSERT_NE(made, nullptr);
    TaskProbe<void> initialising(made->initialize());
    // libmpv has opened the playlists and waits for the video's bytes.
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_TRUE(made->relay());
    const quint16 port = made->relay()->port();
    EXPECT_FALSE(refuses(port)) << "the relay serves while the player initialises";
    EXPECT_FALSE(initialising.done());

    state->setSessionCredentials(QStringLiteral("token-b"), QStringLiteral("Token"), QStringLiteral("session-2"));
    state->notifyListeners();
    ASSERT_TRUE(waitUntil([&] { return initialising.done(); }, 60s));
    EXPECT_EQ(initialising.errorText().toStdString(), "Bad state: media_account_changed");
    EXPECT_FALSE(made->initialised());
    EXPECT_EQ(made->errorDescription(), AccountVideoController::kAccountChangedText);
    EXPECT_TRUE(made->relay()->isClosed());
    EXPECT_TRUE(refuses(port));
    EXPECT_TRUE(waitUntil([&] { return hls->sessionCount() == 0; })) << "libmpv's player is gone";
    EXPECT_FALSE(isAppVideoControllerCurrent(made));
    service.releaseHeld();
}

} // namespace
} // namespace vesk::test::app_video_mpv
