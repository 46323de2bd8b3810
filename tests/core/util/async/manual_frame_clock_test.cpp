#include "core/util/async/manual_frame_clock.h"

#include "core/util/errors.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

TEST(ManualFrameClock, CallbacksRunOnceAfterTheNextFrameInOrder)
{
    ManualFrameClock frames;
    QObject context;
    QStringList calls;
    frames.afterNextFrame(&context, [&] { calls << QStringLiteral("a"); });
    frames.afterNextFrame(&context, [&] { calls << QStringLiteral("b"); });
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(frames.pendingCount(), 2);
    EXPECT_EQ(frames.frameRequests(), 1);

    frames.endFrame();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    frames.endFrame();
    EXPECT_EQ(calls.size(), 2);
}

TEST(ManualFrameClock, CallbacksAddedDuringAFrameWaitForTheNextOne)
{
    ManualFrameClock frames;
    QObject context;
    QStringList calls;
    frames.afterNextFrame(&context, [&] {
        calls << QStringLiteral("first frame");
        frames.afterNextFrame(&context, [&] { calls << QStringLiteral("second frame"); });
    });
    frames.endFrame();
    EXPECT_EQ(calls, QStringList{QStringLiteral("first frame")});
    EXPECT_EQ(frames.frameRequests(), 2);
    frames.endFrame();
    EXPECT_EQ(calls.last(), QStringLiteral("second frame"));
}

TEST(ManualFrameClock, DeadContextsAreSkippedEvenWhenAnEarlierCallbackKillsThem)
{
    ManualFrameClock frames;
    auto early = std::make_unique<QObject>();
    auto late = std::make_unique<QObject>();
    QObject keeper;
    QStringList calls;
    frames.afterNextFrame(early.get(), [&] { calls << QStringLiteral("early"); });
    frames.afterNextFrame(&keeper, [&] {
        calls << QStringLiteral("keeper");
        late.reset();
    });
    frames.afterNextFrame(late.get(), [&] { calls << QStringLiteral("late"); });
    early.reset();
    frames.endFrame();
    EXPECT_EQ(calls, QStringList{QStringLiteral("keeper")});
}

TEST(ManualFrameClock, NeedsAContext)
{
    ManualFrameClock frames;
    EXPECT_THROW(frames.afterNextFrame(nullptr, [] {}), ArgumentError);
    EXPECT_EQ(frames.pendingCount(), 0);
}

} // namespace
} // namespace vesk
