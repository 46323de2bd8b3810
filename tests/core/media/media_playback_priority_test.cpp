#include "core/media/media_playback_priority.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

// Starts a wait and notes when it is over.
struct Waiter {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};

QCoro::Task<void> noteWhenDone(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

QCoro::Task<void> backgroundWait(std::shared_ptr<MediaPlaybackPriority> priority)
{
    co_await priority->waitBeforeBackgroundRead();
}

Waiter startBackgroundWait(const std::shared_ptr<MediaPlaybackPriority>& priority)
{
    Waiter waiter;
    std::function<QCoro::Task<void>()> body = [priority] { return backgroundWait(priority); };
    [[maybe_unused]] QCoro::Task<void> running = noteWhenDone(priority->background<void>(body), waiter.done);
    return waiter;
}

TEST(MediaPlaybackPriority, OutsideABackgroundContextNothingWaits)
{
    auto priority = std::make_shared<MediaPlaybackPriority>();
    const auto release = priority->acquire();
    EXPECT_FALSE(priority->isBackground());
    auto done = std::make_shared<bool>(false);
    [[maybe_unused]] QCoro::Task<void> running = noteWhenDone(priority->waitBeforeBackgroundRead(), done);
    EXPECT_TRUE(*done);
    release();
}

TEST(MediaPlaybackPriority, BackgroundReadWaitsUntilTheLastForegroundReadEnds)
{
    auto priority = std::make_shared<MediaPlaybackPriority>();
    const auto first = priority->acquire();
    const auto second = priority->acquire();
    EXPECT_EQ(priority->activeForegroundReads(), 2);
    const Waiter waiter = startBackgroundWait(priority);
    EXPECT_FALSE(*waiter.done);
    first();
    first(); // once only
    EXPECT_EQ(priority->activeForegroundReads(), 1);
    EXPECT_FALSE(*waiter.done);
    second();
    EXPECT_EQ(priority->activeForegroundReads(), 0);
    EXPECT_TRUE(*waiter.done);
    EXPECT_FALSE(priority->isBackground());
}

TEST(MediaPlaybackPriority, UrgentDownloadLetsBackgroundReadsGo)
{
    auto priority = std::make_shared<MediaPlaybackPriority>();
    const auto foreground = priority->acquire();
    const auto urgent = priority->urgentDownload();
    // With an urgent download running the read goes at once.
    EXPECT_TRUE(*startBackgroundWait(priority).done);
    urgent();
    urgent();
    EXPECT_EQ(priority->urgentDownloads(), 0);
    const Waiter held = startBackgroundWait(priority);
    EXPECT_FALSE(*held.done);
    const auto again = priority->urgentDownload();
    EXPECT_TRUE(*held.done);
    again();
    foreground();
}

TEST(MediaPlaybackPriority, WaitersRecheckAfterEveryChange)
{
    auto priority = std::make_shared<MediaPlaybackPriority>();
    const auto first = priority->acquire();
    const Waiter waiter = startBackgroundWait(priority);
    // The urgent download wakes the waiter, which goes because of it.
    const auto urgent = priority->urgentDownload();
    EXPECT_TRUE(*waiter.done);
    urgent();
    const Waiter later = startBackgroundWait(priority);
    const auto second = priority->acquire();
    first();
    EXPECT_FALSE(*later.done);
    second();
    EXPECT_TRUE(*later.done);
}

} // namespace
} // namespace vesk
