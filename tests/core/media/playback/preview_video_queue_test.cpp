#include "core/media/playback/preview_video_queue.h"

#include "core/media/playback/video_controller.h"
#include "core/media/testing/fake_video_backend.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/timeout_error.h"
#include "core/util/clock.h"
#include "tests/support/task_probe.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vesk::test {
namespace {

// One preview as the queue sees it: its controller and the answers of its
// callbacks, which a test changes at will.
struct Preview {
    std::unique_ptr<VideoController> controller;
    bool wanted = true;
    bool foreground = false;
    bool anchor = false;
    bool agrees = false;
    int asked = 0;
};

class PreviewVideoQueueTest : public ::testing::Test {
protected:
    Preview& preview(bool foreground = false)
    {
        auto made = std::make_unique<Preview>();
        made->controller = std::make_unique<VideoController>(
            backend, timers, VideoDataSource{.uri = QStringLiteral("https://media.vesk.test/%1.mp4").arg(previews.size())});
        made->foreground = foreground;
        previews.push_back(std::move(made));
        return *previews.back();
    }

    TaskProbe<void> enqueue(Preview& p, bool withRelease = true)
    {
        Preview* target = &p;
        return TaskProbe<void>(queue.initializePreviewVideo(
            p.controller.get(), [target] { return target->wanted; }, [target] { return target->foreground; },
            [target] { return target->anchor; },
            withRelease ? PreviewVideoQueue::Predicate([target] {
                ++target->asked;
                return target->agrees;
            })
                        : PreviewVideoQueue::Predicate()));
    }

    // Lets next-turn pumps and the fake backend's answers run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    bool started(const Preview& p) const
    {
        return queue.isRegistered(p.controller.get()) && !queue.isPreviewVideoPreparationQueued(p.controller.get());
    }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    FakeVideoBackend backend{clock};
    PreviewVideoQueue queue{timers};
    std::vector<std::unique_ptr<Preview>> previews;
};

TEST_F(PreviewVideoQueueTest, TwoStartedBackgroundPreviewsKeepAThirdQueuedWhileAForegroundOneStartsAtOnce)
{
    Preview& a = preview();
    Preview& b = preview();
    Preview& c = preview();
    TaskProbe<void> first = enqueue(a);
    TaskProbe<void> second = enqueue(b);
    TaskProbe<void> third = enqueue(c);
    settle();
    EXPECT_TRUE(first.done() && !first.failed()) << first.errorText().toStdString();
    EXPECT_TRUE(second.done() && !second.failed());
    EXPECT_TRUE(queue.isPreviewVideoPreparationQueued(c.controller.get()));
    EXPECT_FALSE(third.done());
    EXPECT_EQ(backend.playerCount(), 2);

    Preview& onScreen = preview(true);
    TaskProbe<void> shown = enqueue(onScreen);
    settle();
    EXPECT_TRUE(shown.done() && !shown.failed()) << shown.errorText().toStdString();
    EXPECT_EQ(queue.startedCount(), 3);
    EXPECT_TRUE(queue.isPreviewVideoPreparationQueued(c.controller.get()));
}

TEST_F(PreviewVideoQueueTest, UnderPressureOnlyStartedBackgroundPreviewsThatAreNoAnchorsAreAsked)
{
    Preview& declines = preview();
    Preview& anchor = preview();
    anchor.agrees = true;
    TaskProbe<void> p1 = enqueue(declines);
    TaskProbe<void> p2 = enqueue(anchor);
    settle();
    anchor.anchor = true;
    Preview& shown = preview(true);
    TaskProbe<void> p3 = enqueue(shown);
    settle();
    ASSERT_EQ(queue.startedCount(), 3);
    shown.agrees = true;
    Preview& waiting = preview(true);
    TaskProbe<void> p6 = enqueue(waiting);
    settle();
    EXPECT_FALSE(p6.done());
    EXPECT_EQ(declines.asked, 1) << "asked first, in registration order";
    EXPECT_EQ(anchor.asked, 0) << "anchors are never asked";
    EXPECT_EQ(shown.asked, 0) << "the foreground preview is never asked";
    EXPECT_TRUE(queue.isPreviewVideoPreparationQueued(waiting.controller.get())) << "nobody gave way";
}

TEST_F(PreviewVideoQueueTest, ThePressurePassReleasesTheFirstAgreeingStartedPreviewOnly)
{
    Preview& a = preview();
    Preview& b = preview();
    a.agrees = true;
    b.agrees = true;
    TaskProbe<void> p1 = enqueue(a);
    TaskProbe<void> p2 = enqueue(b);
    settle();
    Preview& shown = preview(true);
    TaskProbe<void> p3 = enqueue(shown);
    settle();
    ASSERT_EQ(queue.startedCount(), 3);
    Preview& waiting = preview(true);
    TaskProbe<void> p4 = enqueue(waiting);
    settle();
    EXPECT_EQ(a.asked, 1);
    EXPECT_EQ(b.asked, 0) << "one release per pass";
    EXPECT_FALSE(p4.done());
    // The released preview disposes its player; the waiting one then starts.
    TaskProbe<void> disposed(queue.disposePreviewVideo(a.controller.get()));
    settle();
    EXPECT_TRUE(disposed.done());
    EXPECT_TRUE(p4.done() && !p4.failed()) << p4.errorText().toStdString();
    EXPECT_EQ(b.asked, 0) << "a released preview is not asked again, and the room was made";
}

TEST_F(PreviewVideoQueueTest, AQueuedForegroundPreviewTimesOutAfterTwelveSecondsAndLeavesTheQueue)
{
    for (int i = 0; i < 3; ++i) {
        Preview& p = preview(true);
        TaskProbe<void> probe = enqueue(p, false);
    }
    settle();
    ASSERT_EQ(queue.startedCount(), 3);
    Preview& late = preview(true);
    TaskProbe<void> waiting = enqueue(late);
    settle();
    clock.advance(11'999'000);
    settle();
    EXPECT_FALSE(waiting.done());
    EXPECT_TRUE(queue.isPreviewVideoPreparationQueued(late.controller.get()));
    clock.advance(1'000);
    settle();
    ASSERT_TRUE(waiting.done());
    ASSERT_TRUE(waiting.failed());
    try {
        std::rethrow_exception(waiting.error());
    } catch (const TimeoutError& error) {
        EXPECT_EQ(error.message(), u"Preview video preparation timed out");
        EXPECT_EQ(error.durationMicros(), PreviewVideoQueue::kDeadlineMicros);
    } catch (...) {
        ADD_FAILURE() << waiting.errorText().toStdString();
    }
    EXPECT_EQ(queue.queuedCount(), 0);
    EXPECT_EQ(queue.startedCount(), 3);
}

TEST_F(PreviewVideoQueueTest, ReRegisteringKeepsThePlaceAndSharesTheFirstResult)
{
    Preview& a = preview();
    Preview& b = preview();
    Preview& c = preview();
    TaskProbe<void> p1 = enqueue(a);
    TaskProbe<void> p2 = enqueue(b);
    TaskProbe<void> first = enqueue(c);
    settle();
    ASSERT_TRUE(queue.isPreviewVideoPreparationQueued(c.controller.get()));
    // Another surface takes the queued controller over, wanting it on screen.
    bool secondSurface = true;
    TaskProbe<void> again(queue.initializePreviewVideo(
        c.controller.get(), [] { return true; }, [&secondSurface] { return secondSurface; }));
    settle();
    EXPECT_TRUE(first.done() && !first.failed()) << first.errorText().toStdString();
    EXPECT_TRUE(again.done() && !again.failed());
    EXPECT_EQ(backend.playerCount(), 3) << "one player for both registrations";
    // A started owner stays started when it is registered once more.
    TaskProbe<void> third(queue.initializePreviewVideo(a.controller.get(), [] { return false; }, [] { return false; }));
    settle();
    EXPECT_TRUE(third.done() && !third.failed());
    EXPECT_EQ(queue.startedCount(), 3);
}

TEST_F(PreviewVideoQueueTest, DisposingTwiceSharesOneDisposalAndLaterRegistrationsFail)
{
    Preview& p = preview(true);
    TaskProbe<void> prepared = enqueue(p);
    settle();
    ASSERT_TRUE(prepared.done());
    const int id = *p.controller->playerId();
    TaskProbe<void> one(queue.disposePreviewVideo(p.controller.get()));
    TaskProbe<void> two(queue.disposePreviewVideo(p.controller.get()));
    settle();
    EXPECT_TRUE(one.done() && two.done());
    EXPECT_EQ(backend.calls().filter(QStringLiteral("dispose %1").arg(id)).size(), 1);
    EXPECT_FALSE(queue.isRegistered(p.controller.get()));
    TaskProbe<void> late = enqueue(p);
    settle();
    ASSERT_TRUE(late.failed());
    EXPECT_EQ(late.errorText(), u"Bad state: Preview controller disposed");
}

TEST_F(PreviewVideoQueueTest, DisposingAQueuedPreviewFailsItsPreparation)
{
    std::vector<TaskProbe<void>> running;
    for (int i = 0; i < 2; ++i) {
        running.push_back(enqueue(preview()));
    }
    Preview& queued = preview();
    TaskProbe<void> waiting = enqueue(queued);
    settle();
    ASSERT_TRUE(queue.isPreviewVideoPreparationQueued(queued.controller.get()));
    queue.cancelPreviewVideoPreparation(queued.controller.get());
    settle();
    ASSERT_TRUE(waiting.failed());
    EXPECT_EQ(waiting.errorText(), u"Bad state: Preview preparation cancelled");
    EXPECT_EQ(queue.queuedCount(), 0);
}

TEST_F(PreviewVideoQueueTest, ARestoreCapturedBeforeAHandOffDoesNothingAfterDisposal)
{
    Preview& p = preview();
    TaskProbe<void> prepared = enqueue(p);
    settle();
    const auto restore = queue.capturePreviewVideoPriority(p.controller.get());
    bool handedForeground = true;
    TaskProbe<void> handed(
        queue.initializePreviewVideo(p.controller.get(), [] { return true; }, [&] { return handedForeground; }));
    settle();
    EXPECT_TRUE(queue.isPreviewVideoForeground(p.controller.get()));
    restore();
    EXPECT_FALSE(queue.isPreviewVideoForeground(p.controller.get())) << "the captured callbacks are back";

    const auto late = queue.capturePreviewVideoPriority(p.controller.get());
    TaskProbe<void> disposed(queue.disposePreviewVideo(p.controller.get()));
    settle();
    ASSERT_TRUE(disposed.done());
    late();
    EXPECT_FALSE(queue.isRegistered(p.controller.get()));
    EXPECT_TRUE(queue.isPreviewVideoForeground(p.controller.get())) << "an unregistered controller counts as foreground";
}

TEST_F(PreviewVideoQueueTest, AControllerDestroyedWithoutDisposalGivesItsSlotBack)
{
    Preview& a = preview();
    Preview& b = preview();
    Preview& c = preview();
    TaskProbe<void> p1 = enqueue(a);
    TaskProbe<void> p2 = enqueue(b);
    TaskProbe<void> p3 = enqueue(c);
    settle();
    ASSERT_TRUE(queue.isPreviewVideoPreparationQueued(c.controller.get()));
    a.controller.reset();
    settle();
    EXPECT_TRUE(p3.done() && !p3.failed()) << p3.errorText().toStdString();
    EXPECT_EQ(queue.startedCount(), 2);
}

} // namespace
} // namespace vesk::test
