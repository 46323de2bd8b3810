#include "core/media/playback/video_controller.h"

#include "core/media/testing/fake_video_backend.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk::test {
namespace {

class VideoControllerTest : public ::testing::Test {
protected:
    bool run(QCoro::Task<bool> task)
    {
        TaskProbe<bool> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.value();
    }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    FakeVideoBackend backend{clock};
    VideoController controller{backend, timers, {.uri = QStringLiteral("https://media.vesk.test/a.m3u8")}};
};

TEST_F(VideoControllerTest, FollowsTheEventsAndPollsThePositionWhilePlaying)
{
    ASSERT_TRUE(run(controller.initialise()));
    ASSERT_EQ(controller.playerId(), 1);
    backend.emitEvent(1, {.kind = VideoEventKind::Initialised, .durationMicros = 3'000'000, .size = QSize(1280, 720)});
    EXPECT_TRUE(controller.initialised());
    EXPECT_EQ(controller.size(), QSize(1280, 720));
    EXPECT_EQ(controller.durationMicros(), 3'000'000);
    ASSERT_TRUE(run(controller.play()));
    backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = true});
    EXPECT_TRUE(controller.playing());
    clock.advance(199'000);
    EXPECT_EQ(controller.positionMicros(), 0);
    clock.advance(1'000);
    EXPECT_EQ(controller.positionMicros(), 200'000);
    clock.advance(200'000);
    EXPECT_EQ(controller.positionMicros(), 400'000);
    ASSERT_TRUE(run(controller.pause()));
    backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = false});
    const int reads = int(backend.calls().filter(QStringLiteral("position")).size());
    clock.advance(1'000'000);
    EXPECT_EQ(backend.calls().filter(QStringLiteral("position")).size(), reads) << "no reads while paused";
    backend.emitEvent(1, {.kind = VideoEventKind::BufferingStarted});
    EXPECT_TRUE(controller.buffering());
    backend.emitEvent(1, {.kind = VideoEventKind::Completed});
    EXPECT_TRUE(controller.completed());
}

TEST_F(VideoControllerTest, FailuresBecomeTheErrorDescription)
{
    backend.scriptCreate(VideoFailure{QStringLiteral("hls_open_failed"), QStringLiteral("Источник потока недоступен")});
    EXPECT_FALSE(run(controller.initialise()));
    EXPECT_EQ(controller.errorDescription(), u"Источник потока недоступен");
    EXPECT_FALSE(run(controller.play())) << "no player";
    VideoController second{backend, timers, {.uri = QStringLiteral("https://media.vesk.test/b.mp4")}};
    ASSERT_TRUE(run(second.initialise()));
    backend.failNext(QStringLiteral("setSpeed"), {QStringLiteral("mpv_error"), QStringLiteral("value out of range")});
    EXPECT_FALSE(run(second.setSpeed(1000)));
    EXPECT_EQ(second.errorDescription(), u"value out of range");
    EXPECT_FALSE(run(second.setVolume(std::nan(""))));
    EXPECT_TRUE(run(second.setVolume(1.5)));
    EXPECT_EQ(second.volume(), 1.0);
}

TEST_F(VideoControllerTest, DisposeEndsThePlayerAndLaterEventsChangeNothing)
{
    ASSERT_TRUE(run(controller.initialise()));
    backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = true});
    TaskProbe<void> disposing(controller.dispose());
    ASSERT_TRUE(disposing.wait());
    EXPECT_FALSE(backend.hasPlayer(1));
    EXPECT_TRUE(controller.view().isEmpty());
    clock.advance(1'000'000);
    EXPECT_FALSE(backend.calls().contains(QStringLiteral("position 1")));
    TaskProbe<void> again(controller.dispose());
    ASSERT_TRUE(again.wait());
}

TEST_F(VideoControllerTest, DisposeTellsItsWatchersOnceWhileThePlayerStillExists)
{
    ASSERT_TRUE(run(controller.initialise()));
    backend.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = true});
    backend.emitEvent(1, {.kind = VideoEventKind::BufferingStarted});
    // What a watcher (a surface) sees when told: no view to draw, no
    // playback, and the player not yet gone, so it lets go of the frames
    // before the backend frees them.
    struct Seen {
        bool emptyView;
        bool playing;
        bool buffering;
        bool playerAlive;
    };
    std::vector<Seen> seen;
    QObject::connect(&controller, &VideoController::valueChanged, [&] {
        seen.push_back({controller.view().isEmpty(), controller.playing(), controller.buffering(), backend.hasPlayer(1)});
    });
    TaskProbe<void> disposing(controller.dispose());
    ASSERT_TRUE(disposing.wait());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].emptyView);
    EXPECT_FALSE(seen[0].playing);
    EXPECT_FALSE(seen[0].buffering);
    EXPECT_TRUE(seen[0].playerAlive);
    EXPECT_FALSE(backend.hasPlayer(1));
    TaskProbe<void> again(controller.dispose());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(seen.size(), 1u) << "a second dispose changes nothing";
}

} // namespace
} // namespace vesk::test
