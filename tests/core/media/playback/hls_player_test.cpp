#include "core/media/playback/windows_hls_player.h"

#include "plugins/mpv/linux_mpv_components.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_pki.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

// Every event and error of one stream, in order.
struct EventLog {
    explicit EventLog(const std::shared_ptr<VideoEventStream>& stream) : stream(stream)
    {
        QObject::connect(stream.get(), &VideoEventStream::eventArrived, stream.get(),
                         [this](const VideoEvent& event) { events.push_back(event); });
        QObject::connect(stream.get(), &VideoEventStream::errorArrived, stream.get(),
                         [this](const VideoFailure& failure) { errors.push_back(failure); });
        stream->listen();
    }
    [[nodiscard]] const VideoEvent* find(VideoEventKind kind) const
    {
        for (const VideoEvent& event : events) {
            if (event.kind == kind) {
                return &event;
            }
        }
        return nullptr;
    }
    std::shared_ptr<VideoEventStream> stream;
    std::vector<VideoEvent> events;
    std::vector<VideoFailure> errors;
};

bool makeHls(const QString& folder, const QStringList& inputs, int seconds, const QString& size = QStringLiteral("1280x720"))
{
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error")};
    for (const QString& input : inputs) {
        QString source = input;
        source.replace(QStringLiteral("SIZE"), size);
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << source;
    }
    arguments << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-c:v") << QStringLiteral("libx264")
              << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-g") << QStringLiteral("25")
              << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-f") << QStringLiteral("hls")
              << QStringLiteral("-hls_time") << QStringLiteral("1") << QStringLiteral("-hls_playlist_type")
              << QStringLiteral("vod") << QStringLiteral("-hls_segment_filename") << QStringLiteral("segment_%03d.ts")
              << QStringLiteral("index.m3u8");
    QDir().mkpath(folder);
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    return ffmpeg.waitForFinished(120'000) && ffmpeg.exitCode() == 0;
}

// The real libraries, keeping the players they made so a test can read
// libmpv's own state back.
class RecordingLibraries final : public MpvLibrariesComponent {
public:
    explicit RecordingLibraries(std::unique_ptr<PluginComponent> real)
        : MpvLibrariesComponent(QStringLiteral("test.recording")), m_real(dynamic_cast<MpvLibrariesComponent*>(real.release()))
    {
    }
    [[nodiscard]] bool isAvailable() const override { return true; }
    [[nodiscard]] std::unique_ptr<MpvPlayer> createPlayer(const MpvPlayerOptions& options) override
    {
        std::unique_ptr<MpvPlayer> player = m_real->createPlayer(options);
        players.push_back(player.get());
        return player;
    }
    std::vector<QPointer<MpvPlayer>> players;

private:
    std::unique_ptr<MpvLibrariesComponent> m_real;
};

const QString kVideo = QStringLiteral("testsrc2=size=SIZE:rate=25");
const QString kSound = QStringLiteral("sine=frequency=440");

// Real libmpv without outputs against nginx over HTTPS with the test CA.
class HlsPlayerTest : public ::testing::Test {
protected:
    HlsPlayerTest() : HlsPlayerTest(NginxPeer::Options{}) {}
    explicit HlsPlayerTest(NginxPeer::Options options) : nginx(std::move(options)) {}

    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        QFile ca(folder.filePath(QStringLiteral("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(testPki().caCertificatePem());
        ca.close();
        LinuxMpvSettings settings;
        settings.caFile = ca.fileName();
        settings.videoOutput = QStringLiteral("null");
        settings.audioOutput = QStringLiteral("null");
        libraries = std::make_unique<RecordingLibraries>(createLinuxMpvLibraries(QStringLiteral("test.mpv"), settings));
        output.reset(dynamic_cast<MpvVideoOutputComponent*>(createLinuxMpvVideoOutput(QStringLiteral("test.out")).release()));
        player = std::make_unique<WindowsHlsPlayer>(*libraries, *output);
    }

    void TearDown() override { player.reset(); }

    void serve(const QString& path, const QStringList& inputs, int seconds, const QString& size = QStringLiteral("1280x720"))
    {
        ASSERT_TRUE(makeHls(nginx.rootDir() + u'/' + path, inputs, seconds, size));
    }

    void start()
    {
        QString error;
        ASSERT_TRUE(nginx.start(&error)) << error.toStdString();
    }

    std::optional<int> create(const QString& path)
    {
        TaskProbe<VideoResult<std::optional<int>>> creating(
            player->create({.kind = VideoSourceKind::Network, .uri = nginx.url(path).toString()}));
        EXPECT_TRUE(creating.wait());
        if (!creating.done() || creating.failed()) {
            return std::nullopt;
        }
        lastCreate = creating.value();
        const auto* id = std::get_if<std::optional<int>>(&lastCreate);
        return id ? *id : std::nullopt;
    }

    void run(QCoro::Task<VideoOutcome> task, VideoOutcome* outcome = nullptr)
    {
        TaskProbe<VideoOutcome> probe(std::move(task));
        ASSERT_TRUE(probe.wait());
        if (outcome) {
            *outcome = probe.value();
        }
    }

    QTemporaryDir folder;
    NginxPeer nginx;
    std::unique_ptr<RecordingLibraries> libraries;
    std::unique_ptr<MpvVideoOutputComponent> output;
    std::unique_ptr<WindowsHlsPlayer> player;
    VideoResult<std::optional<int>> lastCreate{std::nullopt};
};

TEST_F(HlsPlayerTest, AVideoIsInitialisedWithItsDurationAndSizeThenCompletes)
{
    serve(QStringLiteral("vod/clip"), {kVideo, kSound}, 3);
    start();
    const std::optional<int> id = create(QStringLiteral("/vod/clip/index.m3u8"));
    ASSERT_EQ(id, 1);
    EventLog log(player->events(*id));
    ASSERT_TRUE(waitUntil([&] { return log.find(VideoEventKind::Initialised) != nullptr; }, 30s));
    const VideoEvent initialised = *log.find(VideoEventKind::Initialised);
    EXPECT_EQ(initialised.size, QSize(1280, 720));
    EXPECT_NEAR(double(initialised.durationMicros), 3e6, 0.2e6);
    run(player->play(*id));
    EXPECT_TRUE(waitUntil([&] { return log.find(VideoEventKind::Completed) != nullptr; }, 60s));
    const VideoEvent* playing = log.find(VideoEventKind::PlayingChanged);
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(playing->playing);
    EXPECT_TRUE(log.errors.empty());
    TaskProbe<void> disposing(player->dispose(*id));
    ASSERT_TRUE(disposing.wait());
    TaskProbe<void> again(player->dispose(*id));
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(player->sessionCount(), 0);
    EXPECT_TRUE(log.stream->isClosed());
}

TEST_F(HlsPlayerTest, ALivePathReportsNoDurationAndIgnoresSeeks)
{
    serve(QStringLiteral("live-hls/live/room"), {kVideo, kSound}, 3, QStringLiteral("320x180"));
    start();
    const std::optional<int> id = create(QStringLiteral("/live-hls/live/room/index.m3u8"));
    ASSERT_TRUE(id.has_value());
    EventLog log(player->events(*id));
    ASSERT_TRUE(waitUntil([&] { return log.find(VideoEventKind::Initialised) != nullptr; }, 30s));
    EXPECT_EQ(log.find(VideoEventKind::Initialised)->durationMicros, 0);
    VideoOutcome outcome;
    run(player->seek(*id, 2'000'000), &outcome);
    EXPECT_FALSE(outcome.has_value());
    TaskProbe<VideoResult<qint64>> position(player->position(*id));
    ASSERT_TRUE(position.wait());
    EXPECT_LT(std::get<qint64>(position.value()), 1'000'000) << "the seek was not made";
}

TEST_F(HlsPlayerTest, SoundAloneIsInitialisedWithoutASize)
{
    serve(QStringLiteral("audio"), {kSound}, 2);
    start();
    const std::optional<int> id = create(QStringLiteral("/audio/index.m3u8"));
    ASSERT_TRUE(id.has_value());
    EventLog log(player->events(*id));
    ASSERT_TRUE(waitUntil([&] { return log.find(VideoEventKind::Initialised) != nullptr; }, 30s));
    EXPECT_EQ(log.find(VideoEventKind::Initialised)->size, QSize(0, 0));
}

TEST_F(HlsPlayerTest, AMissingPlaylistFailsTheOpenLeavesNoSessionAndUsesUpItsId)
{
    start();
    EXPECT_FALSE(create(QStringLiteral("/missing/index.m3u8")).has_value());
    const auto* failure = std::get_if<VideoFailure>(&lastCreate);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->code, u"hls_open_failed");
    EXPECT_EQ(failure->message, u"Источник потока недоступен");
    EXPECT_EQ(player->sessionCount(), 0);
    EXPECT_FALSE(create(QString()).has_value()) << "an absent URI";
    serve(QStringLiteral("vod/next"), {kVideo, kSound}, 1, QStringLiteral("320x180"));
    EXPECT_EQ(create(QStringLiteral("/vod/next/index.m3u8")), 3);
}

TEST_F(HlsPlayerTest, VolumeIsClampedAndScaledAndSpeedIsPassedUnchanged)
{
    serve(QStringLiteral("vod/volume"), {kVideo, kSound}, 1, QStringLiteral("320x180"));
    start();
    const std::optional<int> id = create(QStringLiteral("/vod/volume/index.m3u8"));
    ASSERT_TRUE(id.has_value());
    struct Case {
        double volume;
        double mpv;
    };
    for (const Case& c : {Case{1.5, 100}, Case{-0.2, 0}, Case{0.5, 50}}) {
        run(player->setVolume(*id, c.volume));
        ASSERT_FALSE(libraries->players.empty());
        ASSERT_TRUE(libraries->players.back());
        EXPECT_DOUBLE_EQ(libraries->players.back()->property(QStringLiteral("volume")).toDouble(), c.mpv) << c.volume;
    }
    EXPECT_EQ(WindowsHlsPlayer::mpvVolume(1.5), 100.0);
    EXPECT_EQ(WindowsHlsPlayer::mpvVolume(-0.2), 0.0);
    EXPECT_EQ(WindowsHlsPlayer::mpvVolume(0.5), 50.0);
    VideoOutcome outcome;
    run(player->setSpeed(*id, 2.0), &outcome);
    EXPECT_FALSE(outcome.has_value());
    run(player->setSpeed(*id, 1000.0), &outcome);
    ASSERT_TRUE(outcome.has_value()) << "libmpv refuses an out-of-range speed";
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

TEST_F(HlsPlayerTest, CorruptedBytesInASegmentPlayThroughWithoutAFailure)
{
    serve(QStringLiteral("vod/broken"), {kVideo, kSound}, 3, QStringLiteral("640x360"));
    QFile segment(nginx.rootDir() + QStringLiteral("/vod/broken/segment_001.ts"));
    ASSERT_TRUE(segment.open(QIODevice::ReadWrite));
    QByteArray bytes = segment.readAll();
    ASSERT_GT(bytes.size(), 20000);
    // Garbage over the middle of the segment, packet headers included.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 8000; ++i) {
        bytes[i] = char((i * 131) & 0xff);
    }
    segment.seek(0);
    segment.write(bytes);
    segment.close();
    start();
    const std::optional<int> id = create(QStringLiteral("/vod/broken/index.m3u8"));
    ASSERT_TRUE(id.has_value());
    EventLog log(player->events(*id));
    run(player->play(*id));
    EXPECT_TRUE(waitUntil([&] { return log.find(VideoEventKind::Completed) != nullptr; }, 60s));
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(HlsPlayerTest, ATruncatedPlaylistWithoutSegmentsFailsTheOpen)
{
    start();
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("bad/index.m3u8"), "#EXTM3U\n#EXTINF:1.0,\nmissing_000.ts\n"));
    ASSERT_TRUE(nginx.writeFile(QStringLiteral("junk/index.m3u8"), QByteArray(4096, '\x17')));
    for (const QString& path : {QStringLiteral("/bad/index.m3u8"), QStringLiteral("/junk/index.m3u8")}) {
        const std::optional<int> id = create(path);
        if (id) {
            // libmpv may accept the playlist and only then fail to play it.
            EventLog log(player->events(*id));
            EXPECT_TRUE(waitUntil([&] { return !log.errors.empty() || log.find(VideoEventKind::Initialised); }, 30s));
            EXPECT_EQ(log.find(VideoEventKind::Initialised), nullptr) << path.toStdString();
            TaskProbe<void> disposing(player->dispose(*id));
            ASSERT_TRUE(disposing.wait());
        } else {
            ASSERT_NE(std::get_if<VideoFailure>(&lastCreate), nullptr);
            EXPECT_EQ(std::get<VideoFailure>(lastCreate).code, u"hls_open_failed");
        }
    }
    EXPECT_EQ(player->sessionCount(), 0);
}

class SlowHlsPlayerTest : public HlsPlayerTest {
protected:
    // Segments trickle, so the player is still reading when nginx goes.
    SlowHlsPlayerTest() : HlsPlayerTest(NginxPeer::Options{.serverConfig = "limit_rate 60k;\n"}) {}
};

TEST_F(SlowHlsPlayerTest, StoppingTheServerMidPlayFailsPlaybackOnce)
{
    serve(QStringLiteral("vod/long"), {kVideo, kSound}, 12, QStringLiteral("640x360"));
    start();
    const std::optional<int> id = create(QStringLiteral("/vod/long/index.m3u8"));
    ASSERT_TRUE(id.has_value());
    EventLog log(player->events(*id));
    run(player->play(*id));
    ASSERT_TRUE(waitUntil([&] { return log.find(VideoEventKind::Initialised) != nullptr; }, 30s));
    nginx.stop();
    EXPECT_TRUE(waitUntil([&] { return !log.errors.empty(); }, 60s));
    waitUntil([] { return false; }, 2s);
    ASSERT_EQ(log.errors.size(), 1U);
    EXPECT_EQ(log.errors.front().code, u"hls_playback_failed");
    EXPECT_EQ(log.errors.front().message, u"Не удалось воспроизвести поток");
    EXPECT_EQ(log.find(VideoEventKind::Completed), nullptr);
    EXPECT_TRUE(player->hasSession(*id)) << "the owner disposes it";
}

TEST_F(HlsPlayerTest, NothingIsEmittedAfterDisposeAndUnknownIdsAreHarmless)
{
    serve(QStringLiteral("vod/gone"), {kVideo, kSound}, 2, QStringLiteral("320x180"));
    start();
    const std::optional<int> id = create(QStringLiteral("/vod/gone/index.m3u8"));
    ASSERT_TRUE(id.has_value());
    EventLog log(player->events(*id));
    run(player->play(*id));
    TaskProbe<void> disposing(player->dispose(*id));
    ASSERT_TRUE(disposing.wait());
    const std::size_t seen = log.events.size();
    waitUntil([] { return false; }, 3s);
    EXPECT_EQ(log.events.size(), seen);
    EXPECT_TRUE(log.errors.empty());
    VideoOutcome outcome;
    run(player->play(*id), &outcome);
    EXPECT_FALSE(outcome.has_value());
    run(player->seek(*id, 1'000'000), &outcome);
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(player->view(*id).isEmpty());
    EventLog unknown(player->events(*id));
    ASSERT_TRUE(unknown.stream->finalFailure().has_value());
    EXPECT_EQ(unknown.errors.size(), 1U);
    EXPECT_EQ(unknown.errors.front().message, u"HLS player disposed");
}

} // namespace
} // namespace vesk::test
