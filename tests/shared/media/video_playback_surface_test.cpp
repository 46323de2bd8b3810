#include "shared/media/video_playback_surface_state.h"

#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"

#include "core/media/playback/video_controller.h"
#include "core/media/testing/fake_video_backend.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <deque>
#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

constexpr qint64 kSecond = 1'000'000;

// The fake backend, whose seeks can be held until the test lets them end:
// "before the first seek completes" needs a seek in flight.
class HoldingBackend final : public VideoPlayerBackend {
public:
    explicit HoldingBackend(FakeVideoBackend& inner) : m_inner(inner) {}

    void holdSeeks(bool hold) { m_hold = hold; }
    [[nodiscard]] int heldSeeks() const { return static_cast<int>(m_held.size()); }
    [[nodiscard]] int seeksStarted() const { return m_started; }
    void releaseOne()
    {
        OneShot<> gate = m_held.front();
        m_held.pop_front();
        gate.complete();
    }

    QCoro::Task<VideoOutcome> init() override { return m_inner.init(); }
    QCoro::Task<VideoResult<std::optional<int>>> create(VideoDataSource source) override
    {
        return m_inner.create(std::move(source));
    }
    QCoro::Task<VideoOutcome> play(int id) override { return m_inner.play(id); }
    QCoro::Task<VideoOutcome> pause(int id) override { return m_inner.pause(id); }
    QCoro::Task<VideoOutcome> seek(int id, qint64 positionMicros) override
    {
        ++m_started;
        if (m_hold) {
            OneShot<> gate;
            m_held.push_back(gate);
            auto waiting = gate.wait();
            co_await std::move(waiting);
        }
        auto seeking = m_inner.seek(id, positionMicros);
        co_return co_await std::move(seeking);
    }
    QCoro::Task<VideoOutcome> setVolume(int id, double volume) override { return m_inner.setVolume(id, volume); }
    QCoro::Task<VideoOutcome> setSpeed(int id, double speed) override { return m_inner.setSpeed(id, speed); }
    QCoro::Task<VideoOutcome> setLooping(int id, bool looping) override { return m_inner.setLooping(id, looping); }
    QCoro::Task<VideoOutcome> setMixWithOthers(bool mix) override { return m_inner.setMixWithOthers(mix); }
    QCoro::Task<VideoResult<qint64>> position(int id) override { return m_inner.position(id); }
    QCoro::Task<void> dispose(int id) override { return m_inner.dispose(id); }
    std::shared_ptr<VideoEventStream> events(int id) override { return m_inner.events(id); }
    VideoView view(int id) override { return m_inner.view(id); }

private:
    FakeVideoBackend& m_inner;
    std::deque<OneShot<>> m_held;
    bool m_hold = false;
    int m_started = 0;
};

class VideoPlaybackSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface.setTimerSource(&timers);
        surface.setUiHost(&host);
        surface.setAccessibleNavigation([this] { return accessible; });
        surface.setSurfaceHeight(720);
        QObject::connect(host.snackBars(), &AppSnackBars::changed, [this] {
            if (host.snackBars()->showing()) {
                snacks.insert(host.snackBars()->token());
                lastSnack = host.snackBars()->text();
            }
        });
    }

    // A controller whose player reported a duration and sits at `position`.
    std::unique_ptr<VideoController> readyController(qint64 duration, qint64 position = 0)
    {
        auto controller = std::make_unique<VideoController>(holding, timers, VideoDataSource{.uri = u"https://media.vesk.test/a.mp4"_qs});
        TaskProbe<bool> made(controller->initialise());
        EXPECT_TRUE(made.wait());
        const int id = *controller->playerId();
        fake.emitEvent(id, {.kind = VideoEventKind::Initialised, .durationMicros = duration, .size = QSize(1280, 720)});
        if (position > 0) {
            TaskProbe<bool> moved(controller->seekTo(position));
            EXPECT_TRUE(moved.wait());
        }
        fake.emitEvent(id, {.kind = VideoEventKind::PlayingChanged, .playing = false});
        return controller;
    }

    void playing(VideoController& controller, bool value)
    {
        fake.emitEvent(*controller.playerId(), {.kind = VideoEventKind::PlayingChanged, .playing = value});
    }

    [[nodiscard]] QStringList calls(const QString& operation) const { return fake.calls().filter(operation + u' '); }

    void settle() { QCoreApplication::processEvents(); }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    FakeVideoBackend fake{clock};
    HoldingBackend holding{fake};
    FakeUiHost host;
    VideoPlaybackSurfaceState surface;
    bool accessible = false;
    std::set<quint64> snacks;
    QString lastSnack;
};

TEST_F(VideoPlaybackSurfaceTest, StepsInQuickSuccessionAddUpFromTheLastTarget)
{
    auto controller = readyController(120 * kSecond, 5 * kSecond);
    surface.setController(controller.get());
    fake.emitEvent(1, {.kind = VideoEventKind::PlayingChanged, .playing = false});
    const int before = holding.seeksStarted();
    holding.holdSeeks(true);
    for (int press = 0; press < 3; ++press) {
        EXPECT_TRUE(surface.key(Qt::Key_Right, Qt::NoModifier, false));
        clock.advance(100'000);
    }
    EXPECT_EQ(surface.seekFeedbackText(), u"+10 с");
    EXPECT_EQ(surface.pendingSeekTarget(), 35'000);
    EXPECT_EQ(holding.seeksStarted() - before, 1) << "the queue runs one seek at a time";
    while (holding.heldSeeks() > 0) {
        holding.releaseOne();
        settle();
    }
    EXPECT_EQ(calls(u"seek"_qs).mid(calls(u"seek"_qs).size() - 3),
              QStringList({u"seek 1 15000000"_qs, u"seek 1 25000000"_qs, u"seek 1 35000000"_qs}));
    EXPECT_EQ(controller->positionMicros(), 35 * kSecond);
    EXPECT_FALSE(surface.pendingSeekTarget().has_value());
    // 700 ms after the last press, not after the first.
    clock.advance(599'000);
    EXPECT_EQ(surface.seekFeedback(), 10);
    clock.advance(1'000);
    EXPECT_EQ(surface.seekFeedback(), 0);
    EXPECT_TRUE(surface.seekFeedbackText().isEmpty());
}

TEST_F(VideoPlaybackSurfaceTest, KeysWithAModifierOrAHeldToggleDoNothingMore)
{
    auto controller = readyController(60 * kSecond, 20 * kSecond);
    surface.setController(controller.get());
    const qsizetype seeks = calls(u"seek"_qs).size();
    EXPECT_FALSE(surface.key(Qt::Key_Right, Qt::ControlModifier, false));
    EXPECT_FALSE(surface.key(Qt::Key_Left, Qt::AltModifier, false));
    EXPECT_FALSE(surface.key(Qt::Key_Space, Qt::MetaModifier, false));
    EXPECT_FALSE(surface.key(Qt::Key_A, Qt::NoModifier, false));
    settle();
    EXPECT_EQ(calls(u"seek"_qs).size(), seeks);
    EXPECT_EQ(surface.seekFeedback(), 0);

    EXPECT_TRUE(surface.key(Qt::Key_Space, Qt::NoModifier, false));
    for (int repeat = 0; repeat < 4; ++repeat) {
        EXPECT_TRUE(surface.key(Qt::Key_Space, Qt::NoModifier, true)) << "a repeat is consumed";
    }
    settle();
    EXPECT_EQ(calls(u"play"_qs).size(), 1);
    playing(*controller, true);
    EXPECT_TRUE(surface.key(Qt::Key_Return, Qt::NoModifier, false));
    EXPECT_TRUE(surface.key(Qt::Key_Return, Qt::NoModifier, true));
    settle();
    EXPECT_EQ(calls(u"pause"_qs).size(), 1);
    EXPECT_EQ(calls(u"play"_qs).size(), 1);
}

TEST_F(VideoPlaybackSurfaceTest, SeeksStayInsideTheVideo)
{
    auto controller = readyController(60 * kSecond, 4 * kSecond);
    surface.setController(controller.get());
    EXPECT_TRUE(surface.key(Qt::Key_Left, Qt::NoModifier, false));
    settle();
    EXPECT_EQ(controller->positionMicros(), 0);
    EXPECT_EQ(surface.seekFeedbackText(), u"\u221210 с");
    surface.seekToMs(90'000);
    settle();
    EXPECT_EQ(controller->positionMicros(), 60 * kSecond);
    EXPECT_TRUE(surface.finished());
    EXPECT_EQ(surface.toggleLabel(), u"Смотреть снова");
    surface.key(Qt::Key_Home, Qt::NoModifier, false);
    settle();
    EXPECT_EQ(controller->positionMicros(), 0);
    surface.key(Qt::Key_End, Qt::NoModifier, false);
    settle();
    EXPECT_EQ(controller->positionMicros(), 60 * kSecond);

    const qsizetype seeks = calls(u"seek"_qs).size();
    surface.togglePlayback();
    settle();
    EXPECT_EQ(calls(u"seek"_qs).mid(seeks), QStringList({u"seek 1 0"_qs}));
    EXPECT_EQ(fake.calls().last(), u"play 1");
    playing(*controller, true);
    EXPECT_EQ(surface.toggleLabel(), u"Пауза");
    EXPECT_EQ(surface.toggleIcon(), u"pause_rounded");
}

struct TimeCase {
    qint64 ms;
    const char* text;
};

class VideoTimeTextTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(VideoTimeTextTest, ReadsMinutesBelowAnHourAndHoursFromOne)
{
    EXPECT_EQ(VideoPlaybackSurfaceState::formatTime(GetParam().ms), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Times, VideoTimeTextTest,
                         ::testing::Values(TimeCase{3'600'000, "1:00:00"}, TimeCase{3'599'000, "59:59"},
                                           TimeCase{5'000, "0:05"}, TimeCase{5'999, "0:05"}, TimeCase{-4'000, "0:00"},
                                           TimeCase{36'061'000, "10:01:01"}));

TEST_F(VideoPlaybackSurfaceTest, ControlsHideOnlyWhilePlayingWithoutAssistiveNavigation)
{
    auto controller = readyController(60 * kSecond);
    surface.setController(controller.get());
    std::vector<bool> told;
    QObject::connect(&surface, &VideoPlaybackSurfaceState::controlsVisibilityReported,
                     [&told](bool visible) { told.push_back(visible); });
    surface.attached();
    timers.fireDue();
    EXPECT_TRUE(surface.controlsVisible());
    clock.advance(10 * kSecond);
    EXPECT_TRUE(surface.controlsVisible()) << "paused: the controls stay";

    playing(*controller, true);
    surface.showControls();
    clock.advance(2'999'000);
    EXPECT_TRUE(surface.controlsVisible());
    clock.advance(1'000);
    EXPECT_FALSE(surface.controlsVisible());
    playing(*controller, false);
    EXPECT_TRUE(surface.controlsVisible()) << "a pause shows them";
    EXPECT_EQ(told, (std::vector<bool>{true, true, false, true}));

    accessible = true;
    playing(*controller, true);
    surface.showControls();
    clock.advance(30 * kSecond);
    EXPECT_TRUE(surface.controlsVisible());
    surface.tap();
    EXPECT_FALSE(surface.controlsVisible()) << "the user still hides them";
}

TEST_F(VideoPlaybackSurfaceTest, ADragHoldsTheControlsAndTheSliderUntilItsSeekEnds)
{
    auto controller = readyController(60 * kSecond);
    surface.setController(controller.get());
    playing(*controller, true);
    surface.showControls();
    surface.dragStarted(1'000);
    surface.dragMoved(42'400.4);
    EXPECT_EQ(surface.timeText(), u"0:42 / 1:00");
    EXPECT_EQ(surface.positionAccessibleValue(), u"0:42 из 1:00");
    clock.advance(5 * kSecond);
    EXPECT_TRUE(surface.controlsVisible());
    surface.dragEnded(42'400.4);
    settle();
    EXPECT_EQ(calls(u"seek"_qs).last(), u"seek 1 42400000");
    EXPECT_FALSE(surface.dragging());
}

TEST_F(VideoPlaybackSurfaceTest, ANotReadyVideoTakesNoInput)
{
    VideoController controller(holding, timers, VideoDataSource{.uri = u"https://media.vesk.test/b.mp4"_qs});
    surface.setController(&controller);
    EXPECT_FALSE(surface.ready());
    EXPECT_FALSE(surface.stepEnabled());
    EXPECT_FALSE(surface.sliderEnabled());
    EXPECT_EQ(surface.sliderMaximum(), 1.0);
    surface.hideControls();
    surface.doubleTap(390, 400);
    surface.doubleTap(200, 400);
    surface.tap();
    settle();
    EXPECT_FALSE(surface.controlsVisible());
    EXPECT_EQ(surface.seekFeedback(), 0);
    surface.key(Qt::Key_Right, Qt::NoModifier, false);
    settle();
    EXPECT_TRUE(fake.calls().filter(u"seek"_qs).isEmpty());
}

TEST_F(VideoPlaybackSurfaceTest, LayoutFollowsTheSurfaceHeightAndTheSoundChoice)
{
    auto controller = readyController(60 * kSecond);
    surface.setController(controller.get());
    surface.setSurfaceHeight(359);
    EXPECT_TRUE(surface.transportInPanel());
    EXPECT_FALSE(surface.transportCentred());
    surface.setSurfaceHeight(360);
    EXPECT_FALSE(surface.transportInPanel());
    EXPECT_TRUE(surface.transportCentred());
    surface.setBottomInset(8);
    EXPECT_EQ(surface.panelMaxHeight(), 352);
    surface.setSurfaceHeight(4);
    EXPECT_EQ(surface.panelMaxHeight(), 0);

    surface.setShowSoundButton(true);
    surface.setSoundAlwaysVisible(true);
    playing(*controller, true);
    surface.hideControls();
    EXPECT_TRUE(surface.soundShown());
    EXPECT_EQ(surface.soundLabel(), u"Выключить звук");
    surface.toggleMute();
    settle();
    EXPECT_FALSE(surface.controlsVisible()) << "the always-visible sound button does not show the controls";
    EXPECT_EQ(fake.volumeOf(1), 0.0);
    EXPECT_EQ(surface.soundLabel(), u"Включить звук");
    EXPECT_EQ(surface.soundIcon(), u"volume_off_rounded");
    surface.setSoundAlwaysVisible(false);
    EXPECT_FALSE(surface.soundShown());
    surface.toggleMute();
    settle();
    EXPECT_TRUE(surface.controlsVisible());
    EXPECT_EQ(fake.volumeOf(1), 1.0);
}

TEST_F(VideoPlaybackSurfaceTest, AFailedSeekIsToldOnceAndTheQueueGoesOn)
{
    auto controller = readyController(60 * kSecond, 10 * kSecond);
    surface.setController(controller.get());
    fake.failNext(u"seek"_qs, {u"mpv_error"_qs, u"seek failed"_qs});
    surface.stepBy(10);
    surface.togglePlayback();
    settle();
    EXPECT_EQ(snacks.size(), 1u);
    EXPECT_EQ(lastSnack, VideoPlaybackSurfaceState::failureText());
    EXPECT_EQ(fake.calls().last(), u"play 1") << "the next operation still ran";
    EXPECT_TRUE(surface.ready());
    surface.stepBy(10);
    settle();
    EXPECT_EQ(calls(u"seek"_qs).last(), u"seek 1 20000000");
    EXPECT_EQ(snacks.size(), 1u);
}

TEST_F(VideoPlaybackSurfaceTest, AReplacedControllersLateWorkChangesNothing)
{
    auto first = readyController(60 * kSecond, 10 * kSecond);
    surface.setController(first.get());
    holding.holdSeeks(true);
    surface.stepBy(10);
    surface.stepBy(10); // queued behind the held seek
    EXPECT_EQ(surface.pendingSeekTarget(), 30'000);
    holding.holdSeeks(false);
    auto second = readyController(90 * kSecond, 50 * kSecond);
    holding.holdSeeks(true);
    surface.setController(second.get());
    EXPECT_FALSE(surface.pendingSeekTarget().has_value());
    surface.stepBy(10);
    EXPECT_EQ(surface.pendingSeekTarget(), 60'000);
    holding.holdSeeks(false);
    while (holding.heldSeeks() > 0) {
        holding.releaseOne();
        settle();
    }
    EXPECT_EQ(fake.calls().filter(u"seek 1 "_qs).filter(u"30000000"_qs).size(), 0) << "the old queue stopped";
    EXPECT_EQ(first->positionMicros(), 20 * kSecond);
    EXPECT_EQ(second->positionMicros(), 60 * kSecond);
    EXPECT_FALSE(surface.pendingSeekTarget().has_value());
    EXPECT_TRUE(snacks.empty());
}

// The QML surface, offscreen: keys reach the state only with the focus,
// the transport row moves into the panel of a low surface.
using VideoPlaybackSurfaceViewTest = VideoPlaybackSurfaceTest;

TEST_F(VideoPlaybackSurfaceViewTest, KeysAndLayoutReachTheState)
{
    auto controller = readyController(60 * kSecond, 10 * kSecond);
    QmlHarness harness(QSize(400, 300));
    ASSERT_TRUE(harness.loadText(
        "import QtQuick\nimport Vesk.Ui\nItem { id: root; property QtObject controller\n"
        "VideoPlaybackSurface { anchors.fill: parent; controller: root.controller } }"))
        << harness.errors().toStdString();
    UiServices::forEngine(&harness.engine())->setTimerSource(&timers);
    harness.root()->setProperty("controller", QVariant::fromValue(static_cast<QObject*>(controller.get())));
    QQuickItem* surfaceItem = harness.findItem(u"video-playback-surface-focus"_qs);
    ASSERT_NE(surfaceItem, nullptr);
    surfaceItem->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return surfaceItem->hasActiveFocus(); }));
    QQuickItem* transport = harness.findItem(u"video-playback-transport"_qs);
    QQuickItem* scroll = harness.findItem(u"video-playback-controls-scroll"_qs);
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isAncestorOf(transport)) << "a low surface holds the transport row in its panel";
    auto* time = harness.findItem(u"video-playback-time"_qs);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->property("text").toString(), u"0:10 / 1:00");

    QTest::keyClick(harness.window(), Qt::Key_Right, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->positionMicros(), 10 * kSecond);
    QTest::keyClick(harness.window(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return controller->positionMicros() == 20 * kSecond; }));
    auto* feedback = harness.findItem(u"video-seek-feedback"_qs);
    ASSERT_NE(feedback, nullptr);
    EXPECT_TRUE(feedback->isVisible());
    EXPECT_TRUE(waitUntil([&] { return time->property("text").toString() == u"0:20 / 1:00"; }));
    auto* outline = harness.findItem(u"video-playback-focus-outline"_qs);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->isVisible());

    harness.window()->resize(400, 720);
    harness.root()->setProperty("height", 720);
    ASSERT_TRUE(waitUntil([&] { return !scroll->isAncestorOf(transport); }));
    auto* toggle = harness.findItem(u"video-playback-toggle"_qs);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->property("label").toString(), u"Воспроизвести");
    EXPECT_TRUE(harness.click(toggle));
    ASSERT_TRUE(waitUntil([&] { return fake.calls().last() == u"play 1"; }));
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

// The HUD pieces: a hidden child takes no input and fades only when the
// theme allows animations; a button without an action is disabled.
TEST(MediaHud, AHiddenChildTakesNoInputAndTheFadeFollowsTheTheme)
{
    QmlHarness harness(QSize(300, 200));
    UiServices::forEngine(&harness.engine())->theme().setReduceMotion(true);
    ASSERT_TRUE(harness.loadText(
        "import QtQuick\nimport Vesk.Ui\nItem { id: root; property bool shown: true; property int pressed: 0\n"
        "MediaHudVisibility { anchors.fill: parent; shown: root.shown\n"
        "  MediaHudButton { objectName: \"button\"; iconName: \"close_rounded\"; label: \"Закрыть просмотр\"\n"
        "    pressAction: function() { root.pressed += 1 } } }\n"
        "MediaHudButton { objectName: \"idle\"; x: 200; iconName: \"volume_off_rounded\"; label: \"Включить звук\" }\n"
        "MediaHudButton { objectName: \"busy\"; x: 100; y: 100; iconName: \"download_rounded\"; busy: true\n"
        "  pressAction: function() {} }\n"
        "MediaHudPill { objectName: \"pill\"; y: 150; text: \"3 / 12\" } }"))
        << harness.errors().toStdString();
    QQuickItem* holder = harness.findItem(u"media-hud-visibility-holder"_qs);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(harness.click(u"button"_qs));
    EXPECT_EQ(harness.root()->property("pressed").toInt(), 1);
    harness.root()->setProperty("shown", false);
    // Reduced motion: no fade, the child is gone at once.
    EXPECT_EQ(holder->opacity(), 0.0);
    EXPECT_FALSE(holder->isEnabled());
    EXPECT_FALSE(holder->isVisible());
    EXPECT_FALSE(harness.click(u"button"_qs));
    EXPECT_EQ(harness.root()->property("pressed").toInt(), 1);
    EXPECT_FALSE(harness.findItem(u"idle"_qs)->isEnabled()) << "no action: disabled";
    EXPECT_TRUE(harness.findItem(u"idle"_qs)->property("bare").toBool()) << "sound icons go without disc";
    EXPECT_TRUE(harness.findItem(u"busy"_qs)->isEnabled());
    EXPECT_GE(harness.findItem(u"busy"_qs)->width(), 48);
    EXPECT_EQ(harness.findItem(u"pill"_qs)->property("radius").toDouble(), 24);

    UiServices::forEngine(&harness.engine())->theme().setReduceMotion(false);
    harness.root()->setProperty("shown", true);
    QCoreApplication::processEvents();
    EXPECT_LT(holder->opacity(), 1.0) << "with animations it fades in";
    EXPECT_TRUE(waitUntil([&] { return holder->opacity() == 1.0; }));
}

} // namespace
} // namespace vesk::test
