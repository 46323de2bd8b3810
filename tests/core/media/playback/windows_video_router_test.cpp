#include "core/media/playback/windows_video_router.h"

#include "core/media/testing/fake_video_backend.h"
#include "core/util/clock.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

struct HlsCase {
    const char* name;
    VideoSourceKind kind;
    const char* uri;
    const char* hint;
    bool hls;
};

class UsesHlsTest : public ::testing::TestWithParam<HlsCase> {};

TEST_P(UsesHlsTest, ChoosesTheBackend)
{
    const HlsCase& c = GetParam();
    const VideoDataSource source{.kind = c.kind, .uri = QString::fromUtf8(c.uri), .formatHint = QString::fromUtf8(c.hint)};
    EXPECT_EQ(WindowsVideoRouter::usesHls(source), c.hls);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UsesHlsTest,
    ::testing::Values(HlsCase{"capitals_with_query", VideoSourceKind::Network, "https://media.vesk.test/a/Master.M3U8?t=1#x", "", true},
                      HlsCase{"plain", VideoSourceKind::Network, "https://media.vesk.test/a/index.m3u8", "", true},
                      HlsCase{"query_only", VideoSourceKind::Network, "https://media.vesk.test/a/video.mp4?f=.m3u8", "", false},
                      HlsCase{"mp4", VideoSourceKind::Network, "https://media.vesk.test/a/video.mp4", "", false},
                      HlsCase{"hint_wins", VideoSourceKind::Network, "http://127.0.0.1:4000/relay/abc", "hls", true},
                      HlsCase{"file", VideoSourceKind::File, "/home/user/clip.m3u8", "", false},
                      HlsCase{"file_with_hint", VideoSourceKind::File, "/home/user/clip.m3u8", "hls", false},
                      HlsCase{"asset", VideoSourceKind::Asset, "assets/intro.m3u8", "", false},
                      HlsCase{"content", VideoSourceKind::ContentUri, "content://media/1.m3u8", "", false},
                      HlsCase{"absent", VideoSourceKind::Network, "", "", false},
                      HlsCase{"unparsable", VideoSourceKind::Network, "http://[::1/x.m3u8", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

class RouterTest : public ::testing::Test {
protected:
    template<typename T>
    T await(QCoro::Task<T> task)
    {
        TaskProbe<T> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.value();
    }
    void awaitVoid(QCoro::Task<void> task)
    {
        TaskProbe<void> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
    }
    std::optional<int> create(const QString& uri, VideoSourceKind kind = VideoSourceKind::Network)
    {
        const auto made = await(router.create({.kind = kind, .uri = uri}));
        const auto* id = std::get_if<std::optional<int>>(&made);
        return id ? *id : std::nullopt;
    }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeVideoBackend system{clock, 10};
    FakeVideoBackend hls{clock, 50};
    WindowsVideoRouter router{system, hls};
};

TEST_F(RouterTest, IdsCountOnlyPlayersABackendMade)
{
    EXPECT_EQ(create(QStringLiteral("https://media.vesk.test/a.M3U8?x=1")), 1);
    system.scriptCreate(std::optional<int>());
    EXPECT_EQ(create(QStringLiteral("/tmp/a.m3u8"), VideoSourceKind::File), std::nullopt);
    hls.scriptCreate(VideoFailure{QStringLiteral("hls_open_failed"), QStringLiteral("Источник потока недоступен")});
    const auto failed = await(router.create({.uri = QStringLiteral("https://media.vesk.test/b.m3u8")}));
    ASSERT_NE(std::get_if<VideoFailure>(&failed), nullptr) << "the failure reaches the caller unchanged";
    EXPECT_EQ(std::get<VideoFailure>(failed).code, u"hls_open_failed");
    EXPECT_EQ(create(QStringLiteral("/tmp/a.m3u8"), VideoSourceKind::File), 2);
    EXPECT_TRUE(hls.hasPlayer(50));
    EXPECT_TRUE(system.hasPlayer(10));
}

TEST_F(RouterTest, CallsFollowTheRouteToItsBackendId)
{
    const int first = *create(QStringLiteral("https://media.vesk.test/a.m3u8"));
    const int second = *create(QStringLiteral("https://media.vesk.test/a.mp4"));
    EXPECT_FALSE(await(router.play(first)).has_value());
    EXPECT_FALSE(await(router.seek(second, 2'000'000)).has_value());
    EXPECT_FALSE(await(router.setVolume(second, 0.5)).has_value());
    EXPECT_TRUE(hls.calls().contains(QStringLiteral("play 50")));
    EXPECT_TRUE(system.calls().contains(QStringLiteral("seek 10 2000000")));
    EXPECT_DOUBLE_EQ(system.volumeOf(10), 0.5);
    system.failNext(QStringLiteral("setSpeed"), {QStringLiteral("mpv_error"), QStringLiteral("value out of range")});
    const VideoOutcome refused = await(router.setSpeed(second, 1000.0));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, u"value out of range");
    EXPECT_FALSE(await(router.setMixWithOthers(true)).has_value());
    EXPECT_TRUE(system.calls().contains(QStringLiteral("setMixWithOthers 1")));
    EXPECT_TRUE(hls.calls().contains(QStringLiteral("setMixWithOthers 1")));
    awaitVoid(router.dispose(first));
    EXPECT_FALSE(hls.hasPlayer(50));
    EXPECT_EQ(router.routeCount(), 1);
}

TEST_F(RouterTest, UnknownIdsDoNothing)
{
    const QStringList before = system.calls() + hls.calls();
    EXPECT_FALSE(await(router.play(7)).has_value());
    EXPECT_FALSE(await(router.seek(7, 1)).has_value());
    EXPECT_FALSE(await(router.setLooping(7, true)).has_value());
    EXPECT_EQ(std::get<qint64>(await(router.position(7))), 0);
    awaitVoid(router.dispose(7));
    EXPECT_EQ(system.calls() + hls.calls(), before);
    EXPECT_TRUE(router.view(7).isEmpty());
    const auto stream = router.events(7);
    std::vector<VideoFailure> errors;
    bool ended = false;
    QObject::connect(stream.get(), &VideoEventStream::errorArrived, [&](const VideoFailure& f) { errors.push_back(f); });
    QObject::connect(stream.get(), &VideoEventStream::ended, [&] { ended = true; });
    stream->listen();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors.front().message, u"Video player disposed");
    EXPECT_TRUE(ended);
}

TEST_F(RouterTest, InitialiseForgetsRoutesWithoutDisposingAndInitialisesBoth)
{
    const int id = *create(QStringLiteral("https://media.vesk.test/a.m3u8"));
    EXPECT_FALSE(await(router.init()).has_value());
    EXPECT_EQ(router.routeCount(), 0);
    EXPECT_FALSE(hls.calls().contains(QStringLiteral("dispose 50")));
    EXPECT_TRUE(system.calls().contains(QStringLiteral("init")));
    EXPECT_TRUE(hls.calls().contains(QStringLiteral("init")));
    EXPECT_EQ(std::get<qint64>(await(router.position(id))), 0);
}

TEST_F(RouterTest, EventsOfARouteComeFromItsBackend)
{
    const int id = *create(QStringLiteral("https://media.vesk.test/a.m3u8"));
    const auto stream = router.events(id);
    std::vector<VideoEvent> events;
    QObject::connect(stream.get(), &VideoEventStream::eventArrived, [&](const VideoEvent& e) { events.push_back(e); });
    hls.emitEvent(50, {.kind = VideoEventKind::Initialised, .durationMicros = 3'000'000, .size = QSize(1280, 720)});
    stream->listen();
    ASSERT_EQ(events.size(), 1U) << "held until the listener came";
    EXPECT_EQ(events.front().size, QSize(1280, 720));
}

} // namespace
} // namespace vesk::test
