#include "shared/media/video_surface_item.h"

#include "core/media/playback/video_controller.h"
#include "core/media/testing/fake_video_backend.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/task_probe.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace vesk::test {
namespace {

// Pictures nobody renders here: the surface only holds them.
class IdleFrames final : public VideoFrameSource {
public:
    int attach(std::function<void()>) override { return 1; }
    bool render(ProcAddress, void*, int, QSize) override { return false; }
    void detach(int) override {}
    [[nodiscard]] QSize videoSize() const override { return {16, 9}; }
};

// The fake backend, with frames for each player while it exists.
class FramedBackend final : public VideoPlayerBackend {
public:
    explicit FramedBackend(FakeVideoBackend& inner) : m_inner(inner) {}

    QCoro::Task<VideoOutcome> init() override { return m_inner.init(); }
    QCoro::Task<VideoResult<std::optional<int>>> create(VideoDataSource source) override
    {
        return m_inner.create(std::move(source));
    }
    QCoro::Task<VideoOutcome> play(int id) override { return m_inner.play(id); }
    QCoro::Task<VideoOutcome> pause(int id) override { return m_inner.pause(id); }
    QCoro::Task<VideoOutcome> seek(int id, qint64 micros) override { return m_inner.seek(id, micros); }
    QCoro::Task<VideoOutcome> setVolume(int id, double volume) override { return m_inner.setVolume(id, volume); }
    QCoro::Task<VideoOutcome> setSpeed(int id, double speed) override { return m_inner.setSpeed(id, speed); }
    QCoro::Task<VideoOutcome> setLooping(int id, bool looping) override { return m_inner.setLooping(id, looping); }
    QCoro::Task<VideoOutcome> setMixWithOthers(bool mix) override { return m_inner.setMixWithOthers(mix); }
    QCoro::Task<VideoResult<qint64>> position(int id) override { return m_inner.position(id); }
    QCoro::Task<void> dispose(int id) override
    {
        m_frames.erase(id);
        return m_inner.dispose(id);
    }
    std::shared_ptr<VideoEventStream> events(int id) override { return m_inner.events(id); }
    VideoView view(int id) override
    {
        if (!m_inner.hasPlayer(id)) {
            return {};
        }
        auto& frames = m_frames[id];
        if (!frames) {
            frames = std::make_shared<IdleFrames>();
        }
        return {frames};
    }
    [[nodiscard]] std::weak_ptr<VideoFrameSource> framesOf(int id) { return m_frames[id]; }

private:
    FakeVideoBackend& m_inner;
    std::map<int, std::shared_ptr<VideoFrameSource>> m_frames;
};

TEST(VideoSurfaceItemFollowing, ASurfaceDropsTheFramesOfADisposedController)
{
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    FakeVideoBackend fake{clock};
    FramedBackend backend{fake};
    VideoController controller{backend, timers, {.uri = QStringLiteral("https://media.vesk.test/a.m3u8")}};
    VideoSurfaceItem surface;
    surface.setController(&controller);
    EXPECT_FALSE(surface.hasVideo()) << "no player yet";

    TaskProbe<bool> initialising(controller.initialise());
    ASSERT_TRUE(initialising.wait());
    ASSERT_TRUE(initialising.value());
    fake.emitEvent(1, {.kind = VideoEventKind::Initialised, .durationMicros = 3'000'000, .size = QSize(16, 9)});
    ASSERT_TRUE(surface.hasVideo());
    const std::weak_ptr<VideoFrameSource> frames = backend.framesOf(1);

    QSignalSpy dropped(&surface, &VideoSurfaceItem::framesChanged);
    TaskProbe<void> disposing(controller.dispose());
    ASSERT_TRUE(disposing.wait());
    EXPECT_FALSE(surface.hasVideo());
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(surface.controller(), &controller) << "still bound, only the frames went";
    EXPECT_TRUE(frames.expired()) << "nothing holds the disposed player's frames";
}

} // namespace
} // namespace vesk::test
