#include "shared/media/floating_call_dock_controller.h"
#include "shared/media/floating_media_dock_state.h"
#include "shared/media/natural_video_size.h"
#include "shared/media/round_video_geometry.h"
#include "shared/media/round_video_hud_state.h"

#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FloatingCallDockController, BoundsEachValueAndNotifies)
{
    FloatingCallDockController controller;
    QSignalSpy changed(&controller, &FloatingCallDockController::changed);
    controller.move(1.7, -0.3);
    EXPECT_EQ(controller.x(), 1.0);
    EXPECT_EQ(controller.y(), 0.0);
    controller.move(kNaN, 0.25);
    EXPECT_EQ(controller.x(), 1.0);
    EXPECT_EQ(controller.y(), 0.25);
    EXPECT_EQ(changed.count(), 2);
}

TEST(FloatingMediaDock, AnchorsAtTheTopBelowHalfAndAtTheBottomFromHalf)
{
    FloatingCallDockController controller;
    FloatingMediaDockState dock;
    dock.setController(&controller);
    controller.move(0.5, 0.49);
    EXPECT_EQ(dock.anchor(), 0.0);
    controller.move(0.5, 0.5);
    EXPECT_EQ(dock.anchor(), 1.0);
}

TEST(FloatingMediaDock, LayoutReservesTheKeyboardAndStopsTravelInALowArea)
{
    const FloatingDockLayout plain = FloatingMediaDockState::layout({.width = 1000, .height = 800, .safeBottom = 10, .topInset = 40});
    EXPECT_EQ(plain.width, 620);
    EXPECT_EQ(plain.left, 190);
    EXPECT_EQ(plain.topLimit, 40);
    EXPECT_EQ(plain.travel, 800 - (96 + 10) - 70 - 40);
    const FloatingDockLayout keyboard =
        FloatingMediaDockState::layout({.width = 400, .height = 800, .safeBottom = 10, .keyboard = 300, .topInset = 40});
    EXPECT_EQ(keyboard.width, 376);
    EXPECT_EQ(keyboard.travel, 800 - (96 + 300) - 70 - 40);
    const FloatingDockLayout low = FloatingMediaDockState::layout({.width = 400, .height = 150, .topInset = 40});
    EXPECT_EQ(low.travel, 0);
    const FloatingDockLayout broken = FloatingMediaDockState::layout({.width = kNaN, .height = kInf});
    EXPECT_EQ(broken.width, 0);
}

struct DragCase {
    const char* name;
    double startY;               // the controller's y before the drag
    std::vector<double> moves;   // vertical movements
    double velocity;
    double endY;
};

class DockDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DockDragTest, SnapsToTheEndTheReleaseChooses)
{
    const DragCase& c = GetParam();
    FloatingCallDockController controller;
    controller.move(0.5, c.startY);
    FloatingMediaDockState dock;
    dock.setController(&controller);
    dock.start();
    for (const double move : c.moves) {
        dock.update(move, 500);
    }
    dock.finish(c.velocity);
    EXPECT_FALSE(dock.dragging());
    EXPECT_EQ(controller.y(), c.endY);
    EXPECT_EQ(controller.x(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, DockDragTest,
    ::testing::Values(DragCase{"fling_up_after_down_drag", 1.0, {10}, -500, 0.0},
                      DragCase{"fling_down", 0.0, {2}, 450, 1.0},
                      DragCase{"slow_30_down_from_top", 0.0, {15, 15}, 50, 1.0},
                      DragCase{"slow_10_stays_near_top", 0.0, {10}, 0, 0.0},
                      DragCase{"slow_10_up_stays_at_bottom", 1.0, {-10}, 0, 1.0},
                      DragCase{"no_velocity_given", 1.0, {-30}, kNaN, 0.0},
                      DragCase{"far_but_short_distance_back", 0.0, {300, -290}, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloatingMediaDock, NoTravelDisablesDraggingAndCancelReturnsToTheAnchor)
{
    FloatingCallDockController controller;
    controller.move(0.5, 1.0);
    FloatingMediaDockState dock;
    dock.setController(&controller);
    dock.start();
    dock.update(-200, 0);
    EXPECT_EQ(dock.dragFraction(), 1.0);
    dock.update(-100, 400);
    EXPECT_EQ(dock.dragFraction(), 0.75);
    const FloatingDockLayout layout{.topLimit = 10, .travel = 400};
    EXPECT_EQ(dock.top(layout), 310);
    dock.cancel();
    EXPECT_EQ(dock.top(layout), 410);
    FloatingCallDockController other;
    dock.start();
    dock.setController(&other);
    EXPECT_FALSE(dock.dragging()) << "a new controller clears the drag";
}

struct RingCase {
    const char* name;
    QPointF point;
    double fraction;
};

class RingFractionTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingFractionTest, MeasuresClockwiseFromTheTop)
{
    EXPECT_NEAR(round_video::ringFraction(GetParam().point, 200), GetParam().fraction, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Points, RingFractionTest,
                         ::testing::Values(RingCase{"top", {100, 9}, 0.0}, RingCase{"right", {191, 100}, 0.25},
                                           RingCase{"bottom", {100, 191}, 0.5}, RingCase{"left", {9, 100}, 0.75}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoundVideoRing, OnlyTheRingIsHitAndTheMiddlePassesThrough)
{
    EXPECT_TRUE(round_video::ringHit({191, 100}, 200));
    EXPECT_TRUE(round_video::ringHit({100, 5}, 200));
    EXPECT_FALSE(round_video::ringHit({100, 100}, 200)) << "the play button and HUD toggle";
    EXPECT_FALSE(round_video::ringHit({130, 100}, 200));
    const QPointF thumb = round_video::thumbCentre(0.25, 200);
    EXPECT_NEAR(thumb.x(), 191, 1e-9);
    EXPECT_NEAR(thumb.y(), 100, 1e-9);
    EXPECT_EQ(round_video::progress(500, 999), 0.0) << "under 1 ms of duration";
    EXPECT_EQ(round_video::progress(5'000'000, 4'000'000), 1.0);
    EXPECT_EQ(round_video::elementKey(QStringLiteral("pause"), QStringLiteral("m7")), u"chat-round-pause-m7");
}

TEST(RoundVideoRing, CircleDiameter)
{
    EXPECT_EQ(round_video::circleDiameter(300, 500), 282);
    EXPECT_EQ(round_video::circleDiameter(4000, 3000), 640);
    EXPECT_EQ(round_video::circleDiameter(300, 50), 1);
    EXPECT_EQ(round_video::circleDiameter(kNaN, 500), 1);
}

TEST(RoundVideoHud, HidesAfterThreeSecondsAndScrubsHoldItOpen)
{
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    RoundVideoHudState hud(timers);
    EXPECT_TRUE(hud.hudVisible());
    clock.advance(2'999'000);
    EXPECT_TRUE(hud.hudVisible());
    clock.advance(1'000);
    EXPECT_FALSE(hud.hudVisible());
    hud.toggleHud();
    EXPECT_TRUE(hud.hudVisible());
    hud.seekStarted();
    clock.advance(10'000'000);
    EXPECT_TRUE(hud.hudVisible()) << "held while scrubbing";
    hud.seekEnded();
    clock.advance(3'000'000);
    EXPECT_FALSE(hud.hudVisible());
    hud.toggleHud();
    hud.toggleHud();
    EXPECT_FALSE(hud.hudVisible());
    EXPECT_FALSE(hud.hideArmed());
}

TEST(NaturalVideoSize, IgnoresInvalidSizesAndRebuildsOncePerFrame)
{
    std::vector<std::function<void()>> frame;
    NaturalVideoSize size([&](std::function<void()> after) { frame.push_back(std::move(after)); });
    size.setHint({16, 9});
    for (const QSizeF bad : {QSizeF(0, 0), QSizeF(kInf, 10), QSizeF(kNaN, 10), QSizeF(-4, 3)}) {
        size.report(bad);
    }
    EXPECT_TRUE(frame.empty());
    EXPECT_NEAR(size.aspectRatio(1.0), 16.0 / 9.0, 1e-12);
    size.report({1000, 500});
    size.report({1000, 500});
    ASSERT_EQ(frame.size(), 1U);
    frame.front()();
    EXPECT_EQ(size.rebuilds(), 1);
    EXPECT_EQ(size.aspectRatio(1.0), 2.0);
    size.report({1000, 500});
    EXPECT_EQ(frame.size(), 1U) << "equal to the reported size";
    size.setHint({});
    EXPECT_EQ(size.aspectRatio(0.75), 0.75);
}

} // namespace
} // namespace vesk
