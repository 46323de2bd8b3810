#include "shared/media/floating_call_dock_controller.h"
#include "shared/media/floating_media_dock_state.h"
#include "shared/media/natural_video_surface_state.h"
#include "shared/media/round_video_hud_state.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "core/media/playback/video_controller.h"
#include "core/media/testing/fake_video_backend.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk::playback_qml {
namespace {

using namespace std::chrono_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lets the frame clock run the callbacks queued during the last frame.
void settleFrames(test::QmlHarness& harness)
{
    for (int i = 0; i < 3; ++i) {
        harness.window()->update();
        QTest::qWait(30);
    }
}

const QByteArray kSurfacePage = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 400; height: 400
    property alias surface: surface
    NaturalVideoSurface {
        id: surface
        objectName: "surface"
        width: 400
        hint: Qt.size(4, 3)
        Item {
            objectName: "player"
            anchors.fill: parent
            function reportSize(w, h) { VideoGeometry.report(Qt.size(w, h)) }
        }
    }
    Item {
        objectName: "stray"
        function reportSize(w, h) { VideoGeometry.report(Qt.size(w, h)) }
    }
}
)";

void reportFrom(test::QmlHarness& harness, const char* name, double w, double h)
{
    QObject* item = harness.findObject(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr);
    QMetaObject::invokeMethod(item, "reportSize", Q_ARG(QVariant, w), Q_ARG(QVariant, h));
}

TEST(NaturalVideoSurfaceQml, InvalidReportsChangeNothingAndTwoInOneFrameRebuildOnce)
{
    test::QmlHarness harness(QSize(400, 400));
    ASSERT_TRUE(harness.loadText(kSurfacePage)) << harness.errors().toStdString();
    QQuickItem* surface = harness.findItem(QStringLiteral("surface"));
    ASSERT_NE(surface, nullptr);
    auto* state = surface->property("sizeState").value<NaturalVideoSurfaceState*>();
    ASSERT_NE(state, nullptr);
    EXPECT_DOUBLE_EQ(surface->height(), 300) << "the hint's 4:3";

    for (const auto& [w, h] : {std::pair{0.0, 0.0}, {kNaN, 200.0}, {kInf, 200.0}, {640.0, kNaN}, {-640.0, 320.0}}) {
        reportFrom(harness, "player", w, h);
    }
    settleFrames(harness);
    EXPECT_EQ(state->rebuilds(), 0);
    EXPECT_DOUBLE_EQ(surface->height(), 300);

    reportFrom(harness, "player", 1280, 640);
    reportFrom(harness, "player", 1280, 640);
    EXPECT_DOUBLE_EQ(surface->height(), 300) << "applied only after the frame";
    settleFrames(harness);
    EXPECT_EQ(state->rebuilds(), 1);
    EXPECT_DOUBLE_EQ(surface->height(), 200);

    reportFrom(harness, "stray", 100, 100);
    settleFrames(harness);
    EXPECT_DOUBLE_EQ(surface->height(), 200) << "a report outside any surface goes nowhere";

    surface->setProperty("hint", QSizeF(1, 1));
    EXPECT_DOUBLE_EQ(surface->height(), 400) << "a new hint clears the reported size";
}

const QByteArray kDockPage = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 400; height: 800
    property alias dock: dock
    FloatingMediaDock {
        id: dock
        objectName: "dock"
        anchors.fill: parent
        topInset: 40
        safeBottom: 10
        Rectangle { anchors.fill: parent; color: "gray" }
    }
}
)";

class FloatingMediaDockQml : public ::testing::Test {
protected:
    void load(bool animations)
    {
        UiServices::forEngine(&harness.engine())->theme().setReduceMotion(!animations);
        ASSERT_TRUE(harness.loadText(kDockPage)) << harness.errors().toStdString();
        dock = harness.findItem(QStringLiteral("dock"));
        bar = harness.findItem(FloatingMediaDockState::dragAreaKey());
        ASSERT_TRUE(dock && bar);
        dock->setProperty("controller", QVariant::fromValue(&controller));
    }

    // Presses the bar, moves in small steps of `step` pixels and releases.
    void drag(double total, double step, int pauseMs)
    {
        QPointF at = bar->mapToScene(QPointF(bar->width() / 2, 35));
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, at.toPoint());
        for (double moved = 0; std::abs(moved) < std::abs(total); moved += step) {
            at.ry() += step;
            QTest::mouseMove(harness.window(), at.toPoint(), pauseMs);
        }
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, at.toPoint(), pauseMs);
    }

    test::QmlHarness harness{QSize(400, 800)};
    FloatingCallDockController controller;
    QQuickItem* dock = nullptr;
    QQuickItem* bar = nullptr;
};

TEST_F(FloatingMediaDockQml, RestsAtTheEndOfTheControllersHalf)
{
    load(false);
    const double travel = 800 - (96 + 10) - 70 - 40;
    controller.move(0.5, 0.49);
    EXPECT_DOUBLE_EQ(bar->y(), 40);
    controller.move(0.5, 0.5);
    EXPECT_DOUBLE_EQ(bar->y(), 40 + travel);
    EXPECT_DOUBLE_EQ(bar->width(), 376);
    EXPECT_DOUBLE_EQ(bar->x(), 12);
    dock->setProperty("keyboardInset", 300);
    EXPECT_DOUBLE_EQ(bar->y(), 40 + (800 - (96 + 300) - 70 - 40)) << "the keyboard's height joins the reserve";
}

TEST_F(FloatingMediaDockQml, MovesBetweenEndsOver180MsUnlessMotionIsReduced)
{
    load(true);
    controller.move(0.5, 0.0);
    QTest::qWait(400);
    ASSERT_DOUBLE_EQ(bar->y(), 40);
    controller.move(0.5, 1.0);
    QTest::qWait(20);
    const double bottom = 40 + 800 - 106 - 70 - 40;
    EXPECT_LT(bar->y(), bottom) << "still on its way";
    EXPECT_TRUE(test::waitUntil([&] { return bar->y() == bottom; }, 5s));

    UiServices::forEngine(&harness.engine())->theme().setReduceMotion(true);
    controller.move(0.5, 0.0);
    EXPECT_DOUBLE_EQ(bar->y(), 40) << "reduced motion follows at once";
}

struct DockGesture {
    const char* name;
    double startY;
    double total;  // pixels, downwards positive
    double step;
    int stepMs;    // event time between moves: speed = step / stepMs
    double endY;
};

class FloatingMediaDockGestureQml : public FloatingMediaDockQml, public ::testing::WithParamInterface<DockGesture> {};

TEST_P(FloatingMediaDockGestureQml, TheReleaseSnapsToTheChosenEnd)
{
    const DockGesture& g = GetParam();
    load(false);
    controller.move(0.5, g.startY);
    drag(g.total, g.step, g.stepMs);
    QTest::qWait(50);
    EXPECT_EQ(controller.y(), g.endY);
    EXPECT_FALSE(dock->property("dockState").value<FloatingMediaDockState*>()->dragging());
    EXPECT_DOUBLE_EQ(bar->y(), g.endY == 1.0 ? 40 + 800 - 106 - 70 - 40 : 40);
}

// Beyond the handler's drag threshold; 3 px every 40 ms is 75 px/s, 12 px every 10 ms 1200 px/s.
INSTANTIATE_TEST_SUITE_P(Gestures, FloatingMediaDockGestureQml,
                         ::testing::Values(DockGesture{"slow_40_down_from_top", 0.0, 40, 3, 40, 1.0},
                                           DockGesture{"slow_40_up_from_bottom", 1.0, -40, -3, 40, 0.0},
                                           DockGesture{"fast_fling_up", 1.0, -36, -12, 10, 0.0},
                                           DockGesture{"fast_fling_down", 0.0, 36, 12, 10, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FloatingMediaDockQml, AKeyboardOpeningMidDragCancelsIt)
{
    load(false);
    controller.move(0.5, 1.0);
    QPointF at = bar->mapToScene(QPointF(bar->width() / 2, 35));
    QTest::mousePress(harness.window(), Qt::LeftButton, {}, at.toPoint());
    for (int i = 0; i < 20; ++i) {
        at.ry() -= 3;
        QTest::mouseMove(harness.window(), at.toPoint(), 40);
    }
    auto* state = dock->property("dockState").value<FloatingMediaDockState*>();
    ASSERT_TRUE(state->dragging());
    dock->setProperty("keyboardInset", 700);
    QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, at.toPoint(), 40);
    QTest::qWait(50);
    EXPECT_FALSE(state->dragging());
    EXPECT_EQ(controller.y(), 1.0) << "the dock returns to its anchor";
}

TEST_F(FloatingMediaDockQml, NoTravelDisablesDragging)
{
    load(false);
    harness.root()->setProperty("height", 200);
    controller.move(0.5, 0.0);
    auto* state = dock->property("dockState").value<FloatingMediaDockState*>();
    ASSERT_EQ(state->travel(), 0);
    QSignalSpy moved(&controller, &FloatingCallDockController::changed);
    drag(60, 4, 40);
    QTest::qWait(100);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(controller.y(), 0.0);
}

const QByteArray kRoundPage = R"(
import QtQuick
import Vesk.Ui
RoundVideoExpandedPlayer {
    objectName: "player"
    width: 300; height: 500
    messageId: "m7"
    forwardButton: Component { Rectangle { objectName: "forward"; width: 40; height: 40; color: "white" } }
}
)";

class RoundVideoPlayerQml : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiServices* services = UiServices::forEngine(&harness.engine());
        services->setTimerSource(&timers);
        services->theme().setReduceMotion(true);
        ASSERT_TRUE(harness.loadText(kRoundPage)) << harness.errors().toStdString();
        player = harness.findItem(QStringLiteral("player"));
        circle = harness.findItem(QStringLiteral("chat-round-expanded-m7"));
        ASSERT_TRUE(player && circle);
        hud = player->property("hud").value<RoundVideoHudState*>();
        ASSERT_NE(hud, nullptr);
    }

    void TearDown() override { UiServices::forEngine(&harness.engine())->setTimerSource(nullptr); }

    void tapCircle(QPointF point)
    {
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, circle->mapToScene(point).toPoint());
        QTest::qWait(10);
    }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    test::QmlHarness harness{QSize(300, 500)};
    QQuickItem* player = nullptr;
    QQuickItem* circle = nullptr;
    RoundVideoHudState* hud = nullptr;
};

TEST_F(RoundVideoPlayerQml, TheCircleFitsTheAreaAndAtMost640)
{
    EXPECT_DOUBLE_EQ(circle->width(), 282);
    EXPECT_DOUBLE_EQ(circle->x(), 9);
    player->setSize(QSizeF(3000, 2000));
    EXPECT_DOUBLE_EQ(circle->width(), 640);
}

struct RingTap {
    const char* name;
    double angle; // degrees clockwise from the top
    double fraction;
};

class RoundVideoRingQml : public RoundVideoPlayerQml, public ::testing::WithParamInterface<RingTap> {};

TEST_P(RoundVideoRingQml, TouchingTheRingSeeksToItsFraction)
{
    QSignalSpy seeks(player, SIGNAL(seekTo(double)));
    QSignalSpy started(player, SIGNAL(seekStarted()));
    QSignalSpy ended(player, SIGNAL(seekEnded()));
    const double radius = 282.0 / 2 - 9;
    const double radians = GetParam().angle * std::numbers::pi / 180;
    tapCircle(QPointF(141 + radius * std::sin(radians), 141 - radius * std::cos(radians)));
    ASSERT_GE(seeks.count(), 1);
    EXPECT_NEAR(seeks.last().at(0).toDouble(), GetParam().fraction, 0.01);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(hud->hudVisible()) << "a touch of the ring is no HUD toggle";
}

INSTANTIATE_TEST_SUITE_P(Angles, RoundVideoRingQml,
                         ::testing::Values(RingTap{"top", 0.5, 0.0}, RingTap{"right", 90, 0.25},
                                           RingTap{"bottom", 180, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoundVideoPlayerQml, TapsInsideToggleTheHudAndNeverSeek)
{
    QSignalSpy seeks(player, SIGNAL(seekTo(double)));
    QSignalSpy toggles(player, SIGNAL(togglePlayback()));
    QSignalSpy outside(player, SIGNAL(tappedOutside()));
    ASSERT_TRUE(hud->hudVisible());
    tapCircle(QPointF(141 + 70, 141)); // between the button and the ring
    EXPECT_FALSE(hud->hudVisible());
    tapCircle(QPointF(141, 141));
    EXPECT_TRUE(hud->hudVisible()) << "the hidden HUD lets the middle through";
    EXPECT_EQ(toggles.count(), 0);
    tapCircle(QPointF(141, 141));
    EXPECT_EQ(toggles.count(), 1) << "the visible HUD's play button";
    EXPECT_FALSE(hud->hudVisible()) << "the button hides the HUD";
    EXPECT_EQ(seeks.count(), 0);
    EXPECT_EQ(outside.count(), 0);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(150, 470));
    EXPECT_EQ(outside.count(), 1);
}

TEST_F(RoundVideoPlayerQml, TheHudHidesAfterThreeSecondsAndFreesTheRing)
{
    QQuickItem* seekLayer = harness.findItem(QStringLiteral("chat-round-seek-m7"));
    QQuickItem* forward = harness.findItem(QStringLiteral("forward"));
    ASSERT_TRUE(seekLayer && forward);
    EXPECT_TRUE(seekLayer->isVisible());
    clock.advance(2'900'000);
    EXPECT_TRUE(hud->hudVisible());
    clock.advance(100'000);
    EXPECT_FALSE(hud->hudVisible());
    EXPECT_FALSE(seekLayer->isVisible());
    EXPECT_FALSE(forward->isEnabled());
    QSignalSpy seeks(player, SIGNAL(seekTo(double)));
    tapCircle(QPointF(273, 141));
    EXPECT_EQ(seeks.count(), 0) << "no seeking while the HUD is hidden";
    EXPECT_TRUE(hud->hudVisible());
}

TEST_F(RoundVideoPlayerQml, TheRingFollowsTheControllerAndTheScrub)
{
    FakeVideoBackend backend(clock);
    VideoController controller(backend, timers, {.kind = VideoSourceKind::File, .uri = QStringLiteral("file:///m7.mp4")});
    test::TaskProbe<bool> initialising(controller.initialise());
    ASSERT_TRUE(initialising.wait() && initialising.value());
    const int id = *controller.playerId();
    backend.emitEvent(id, {.kind = VideoEventKind::Initialised, .durationMicros = 10'000'000, .size = QSize(640, 480)});
    backend.emitEvent(id, {.kind = VideoEventKind::PlayingChanged, .playing = true});
    player->setProperty("controller", QVariant::fromValue(&controller));
    backend.setPosition(id, 5'000'000);
    clock.advance(VideoController::kPollMicros);
    ASSERT_TRUE(test::waitUntil([&] { return controller.positionMicros() >= 5'000'000; }, 5s));

    QQuickItem* seekLayer = harness.findItem(QStringLiteral("chat-round-seek-m7"));
    QQuickItem* video = harness.findItem(QStringLiteral("chat-round-expanded-video-m7"));
    ASSERT_TRUE(seekLayer && video);
    EXPECT_NEAR(seekLayer->property("progress").toDouble(), 0.5, 0.02);
    EXPECT_DOUBLE_EQ(video->height(), 282) << "4:3 covers the circle";
    EXPECT_NEAR(video->width(), 376, 0.5);

    // Held on the ring's right: the ring shows the scrub, then the position again.
    const QPoint right = circle->mapToScene(QPointF(273, 141)).toPoint();
    QTest::mousePress(harness.window(), Qt::LeftButton, {}, right);
    EXPECT_NEAR(seekLayer->property("progress").toDouble(), 0.25, 0.01);
    clock.advance(4'000'000);
    EXPECT_TRUE(hud->hudVisible()) << "held open while scrubbing";
    QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, right);
    EXPECT_GT(seekLayer->property("progress").toDouble(), 0.4);
    test::TaskProbe<void> disposing(controller.dispose());
    EXPECT_TRUE(disposing.wait());
}

} // namespace
} // namespace vesk::playback_qml
