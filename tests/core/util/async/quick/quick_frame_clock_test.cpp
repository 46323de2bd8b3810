#include "core/util/async/quick/quick_frame_clock.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/async/one_shot.h"
#include "core/util/errors.h"

#include <QQuickWindow>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

class QuickFrameClockTest : public ::testing::Test {
protected:
    QuickFrameClockTest()
    {
        window.resize(64, 64);
        QObject::connect(&window, &QQuickWindow::afterFrameEnd, &window, [this] { ++framesEnded; });
        window.show();
    }

    QQuickWindow window;
    int framesEnded = 0;
};

TEST_F(QuickFrameClockTest, CallbacksRunAfterAFrameThatFollowsThem)
{
    QuickFrameClock frames(&window);
    QObject context;
    QStringList calls;
    OneShot<> done;
    int framesAtRegistration = framesEnded;
    int framesAtCall = -1;
    frames.afterNextFrame(&context, [&] { calls << QStringLiteral("a"); });
    frames.afterNextFrame(&context, [&] {
        calls << QStringLiteral("b");
        framesAtCall = framesEnded;
        done.complete();
    });
    EXPECT_TRUE(calls.isEmpty());
    blockingWait(done.wait());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_GT(framesAtCall, framesAtRegistration);
}

TEST_F(QuickFrameClockTest, ACallbackAddedByACallbackWaitsForAnotherFrame)
{
    QuickFrameClock frames(&window);
    QObject context;
    OneShot<> done;
    int firstFrame = -1;
    int secondFrame = -1;
    frames.afterNextFrame(&context, [&] {
        firstFrame = framesEnded;
        frames.afterNextFrame(&context, [&] {
            secondFrame = framesEnded;
            done.complete();
        });
    });
    blockingWait(done.wait());
    EXPECT_GT(secondFrame, firstFrame);
}

TEST_F(QuickFrameClockTest, ADeadContextIsSkipped)
{
    QuickFrameClock frames(&window);
    auto mortal = std::make_unique<QObject>();
    QObject keeper;
    QStringList calls;
    OneShot<> done;
    frames.afterNextFrame(mortal.get(), [&] { calls << QStringLiteral("mortal"); });
    frames.afterNextFrame(&keeper, [&] {
        calls << QStringLiteral("keeper");
        done.complete();
    });
    mortal.reset();
    blockingWait(done.wait());
    EXPECT_EQ(calls, QStringList{QStringLiteral("keeper")});
}

TEST_F(QuickFrameClockTest, NeedsAWindowAndAContext)
{
    EXPECT_THROW(QuickFrameClock(nullptr), ArgumentError);
    QuickFrameClock frames(&window);
    EXPECT_THROW(frames.afterNextFrame(nullptr, [] {}), ArgumentError);
}

} // namespace
} // namespace vesk
