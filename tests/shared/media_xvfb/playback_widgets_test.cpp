#include "shared/media/floating_call_dock_controller.h"
#include "shared/media/natural_video_surface_state.h"
#include "shared/media/video_surface_item.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "core/media/playback/video_controller.h"
#include "core/util/async/qt_timer_source.h"
#include "plugins/mpv/mpv_system_backend.h"
#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

QString makeClip(const QTemporaryDir& folder, const QString& size, int seconds)
{
    const QString path = folder.filePath(QStringLiteral("widget-clip-%1.mp4").arg(size));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=size=%1:rate=25").arg(size), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"), QStringLiteral("-t"),
                  QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                  QStringLiteral("aac"), path});
    return ffmpeg.waitForFinished(120'000) && ffmpeg.exitCode() == 0 ? path : QString();
}

bool dark(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

bool colourful(const QColor& colour)
{
    return colour.saturation() > 80 && colour.value() > 60;
}

double meanRed(const QImage& image, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += qRed(image.pixel(x, y));
        }
    }
    return sum / (area.width() * area.height());
}

// A controller over real libmpv on a local clip, the way screens make them.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        LinuxMpvSettings settings;
        settings.audioOutput = QStringLiteral("null");
        backend = std::make_unique<MpvSystemBackend>(settings);
    }

    void TearDown() override
    {
        for (const auto& controller : controllers) {
            TaskProbe<void> disposing(controller->dispose());
            EXPECT_TRUE(disposing.wait());
        }
    }

    VideoController* controllerFor(const QString& clip)
    {
        controllers.push_back(std::make_unique<VideoController>(
            *backend, timers, VideoDataSource{.kind = VideoSourceKind::File, .uri = QUrl::fromLocalFile(clip).toString()}));
        VideoController* controller = controllers.back().get();
        TaskProbe<bool> initialising(controller->initialise());
        EXPECT_TRUE(initialising.wait() && initialising.value());
        EXPECT_TRUE(waitUntil([&] { return controller->initialised(); }, 30s));
        return controller;
    }

    void play(VideoController* controller)
    {
        TaskProbe<bool> playing(controller->play());
        ASSERT_TRUE(playing.wait() && playing.value());
    }

    double positionSeconds(VideoController* controller)
    {
        TaskProbe<VideoResult<qint64>> asking(backend->position(*controller->playerId()));
        EXPECT_TRUE(asking.wait());
        const auto* micros = std::get_if<qint64>(&asking.value());
        return micros ? double(*micros) / 1e6 : -1;
    }

    QTemporaryDir folder;
    QtTimerSource timers;
    std::unique_ptr<MpvSystemBackend> backend;
    std::vector<std::unique_ptr<VideoController>> controllers;
};

// The player inside reports the video's size once initialised.
const QByteArray kNaturalPage = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    id: page
    width: 800; height: 600; color: "#336699"
    property VideoController controller
    Rectangle {
        objectName: "box"; width: 400; height: 300; color: "black"
        NaturalVideoSurface {
            objectName: "surface"
            width: 400
            anchors.verticalCenter: parent.verticalCenter
            hint: Qt.size(4, 3)
            VideoSurfaceItem {
                id: video
                anchors.fill: parent
                controller: page.controller
                function reportSize() {
                    if (page.controller && page.controller.initialised)
                        VideoGeometry.report(page.controller.size)
                }
                Component.onCompleted: reportSize()
                Connections {
                    target: page.controller
                    function onValueChanged() { video.reportSize() }
                }
            }
        }
    }
}
)";

using NaturalSurfaceXvfb = PlayerFixture;

TEST_F(NaturalSurfaceXvfb, AWideVideoTakesItsOwnAspectInsideA4To3Box)
{
    const QString clip = makeClip(folder, QStringLiteral("640x320"), 6);
    ASSERT_FALSE(clip.isEmpty());
    VideoController* controller = controllerFor(clip);
    ASSERT_EQ(controller->size(), QSize(640, 320));
    QmlHarness harness(QSize(800, 600));
    ASSERT_TRUE(harness.loadText(kNaturalPage, {{QStringLiteral("controller"), QVariant::fromValue(controller)}}))
        << harness.errors().toStdString();
    ASSERT_EQ(harness.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    play(controller);
    QQuickItem* surface = harness.findItem(QStringLiteral("surface"));
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(waitUntil([&] { return surface->height() == 200; }, 10s)) << surface->height();
    EXPECT_DOUBLE_EQ(surface->y(), 50);
    QImage image;
    const bool drawn = waitUntil(
        [&] {
            image = harness.grab();
            return !dark(image.pixel(200, 150));
        },
        30s);
    QDir().mkpath(vesk::test::artifactFolder());
    image.save(vesk::test::artifactFolder() + QStringLiteral("/natural-surface-fitted.png"));
    ASSERT_TRUE(drawn) << "the controller's picture reached the QML surface";
    for (const int x : {20, 200, 380}) {
        EXPECT_TRUE(dark(image.pixel(x, 20))) << x;
        EXPECT_TRUE(dark(image.pixel(x, 280))) << x;
    }
    int coloured = 0;
    for (int x = 10; x < 400; x += 20) {
        coloured += colourful(image.pixelColor(x, 110)) ? 1 : 0;
    }
    EXPECT_GE(coloured, 5) << "testsrc2's colours fill the surface";
    // Upright: testsrc2's time stamp darkens the top left, the red bar is bare at the bottom.
    const double topLeft = meanRed(image, QRect(4, 53, 54, 16));
    const double bottomLeft = meanRed(image, QRect(4, 230, 54, 16));
    EXPECT_LT(topLeft, 170) << "the time stamp's box";
    EXPECT_GT(bottomLeft, 220);
}

const QByteArray kTwoSurfaces = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 800; height: 600; color: "#336699"
    Rectangle {
        width: 400; height: 300; color: "black"
        VideoSurfaceItem { objectName: "card"; anchors.fill: parent }
    }
    Rectangle {
        x: 400; y: 300; width: 400; height: 300; color: "black"
        VideoSurfaceItem { objectName: "full"; anchors.fill: parent }
    }
}
)";

using ControllerSurfacesXvfb = PlayerFixture;

TEST_F(ControllerSurfacesXvfb, AControllerMovesCardFullScreenAndBackWithoutReloading)
{
    const QString clip = makeClip(folder, QStringLiteral("320x240"), 20);
    ASSERT_FALSE(clip.isEmpty());
    VideoController* controller = controllerFor(clip);
    const std::optional<int> id = controller->playerId();
    QmlHarness harness(QSize(800, 600));
    ASSERT_TRUE(harness.loadText(kTwoSurfaces)) << harness.errors().toStdString();
    QQuickItem* card = harness.findItem(QStringLiteral("card"));
    QQuickItem* full = harness.findItem(QStringLiteral("full"));
    ASSERT_TRUE(card && full);
    const QVariant handed = QVariant::fromValue(controller);
    card->setProperty("controller", handed);
    play(controller);
    ASSERT_TRUE(waitUntil([&] { return !dark(harness.grab().pixel(200, 150)); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return positionSeconds(controller) > 0.5; }, 30s));

    card->setProperty("controller", QVariant::fromValue<VideoController*>(nullptr));
    full->setProperty("controller", handed);
    const double before = positionSeconds(controller);
    ASSERT_TRUE(waitUntil([&] { return !dark(harness.grab().pixel(600, 450)); }, 30s)) << "drawn full screen";
    ASSERT_TRUE(waitUntil([&] { return positionSeconds(controller) > before + 0.5; }, 30s));

    full->setProperty("controller", QVariant::fromValue<VideoController*>(nullptr));
    card->setProperty("controller", handed);
    const double moved = positionSeconds(controller);
    ASSERT_TRUE(waitUntil([&] { return !dark(harness.grab().pixel(200, 150)); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return positionSeconds(controller) > moved + 0.5; }, 30s));
    EXPECT_EQ(controller->playerId(), id) << "the same player throughout";
    EXPECT_TRUE(controller->initialised());
    EXPECT_EQ(backend->playerCount(), 1);
    EXPECT_FALSE(qobject_cast<VideoSurfaceItem*>(full)->hasVideo());
}

// The three widgets on the page background, in one palette.
const QByteArray kWidgetsPage = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 1200; height: 720
    color: TolvaneTheme.bg
    property VideoController wide
    property VideoController round
    property FloatingCallDockController dockController

    NaturalVideoSurface {
        x: 24; y: 120; width: 360
        hint: Qt.size(4, 3)
        VideoSurfaceItem {
            id: wideVideo
            anchors.fill: parent
            controller: wide
            Component.onCompleted: if (wide && wide.initialised) VideoGeometry.report(wide.size)
        }
    }

    Rectangle {
        x: 408; y: 24; width: 380; height: 672
        color: "black"
        RoundVideoExpandedPlayer {
            objectName: "round"
            anchors.fill: parent
            controller: round
            messageId: "m1"
            forwardButton: Component {
                TolvaneIcon { name: "shortcut_rounded"; color: "white" }
            }
        }
    }

    FloatingMediaDock {
        objectName: "dock"
        x: 812; y: 24; width: 364; height: 672
        controller: dockController
        topInset: 12
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: TolvaneTheme.surface
            border.color: TolvaneTheme.line
            TolvaneIcon { id: mic; x: 16; anchors.verticalCenter: parent.verticalCenter; name: "mic_rounded" }
            Text {
                anchors.left: mic.right; anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Голосовое сообщение · 0:12"
                color: TolvaneTheme.ink
                font.pixelSize: 15
            }
        }
    }
}
)";

using WidgetScreenshotsXvfb = PlayerFixture;

TEST_F(WidgetScreenshotsXvfb, TheThreeWidgetsInBothPalettes)
{
    const QString wideClip = makeClip(folder, QStringLiteral("640x320"), 20);
    const QString roundClip = makeClip(folder, QStringLiteral("480x480"), 20);
    ASSERT_FALSE(wideClip.isEmpty() || roundClip.isEmpty());
    VideoController* wide = controllerFor(wideClip);
    VideoController* round = controllerFor(roundClip);
    play(wide);
    play(round);
    QDir().mkpath(vesk::test::artifactFolder());
    for (const bool darkPalette : {false, true}) {
        const QString palette = darkPalette ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(palette.toStdString());
        FloatingCallDockController dockController;
        dockController.move(0.5, 1.0);
        QmlHarness harness(QSize(1200, 720));
        UiServices::forEngine(&harness.engine())->theme().setDark(darkPalette);
        UiServices::forEngine(&harness.engine())->theme().setReduceMotion(true);
        ASSERT_TRUE(harness.loadText(kWidgetsPage, {{QStringLiteral("wide"), QVariant::fromValue(wide)},
                                                    {QStringLiteral("round"), QVariant::fromValue(round)},
                                                    {QStringLiteral("dockController"),
                                                     QVariant::fromValue(&dockController)}}))
            << harness.errors().toStdString();
        QQuickItem* circle = harness.findItem(QStringLiteral("chat-round-expanded-m1"));
        QQuickItem* bar = harness.findItem(QStringLiteral("voice-floating-dock"));
        ASSERT_TRUE(circle && bar);
        const QPoint centre = circle->mapToScene(QPointF(circle->width() / 2, circle->height() / 4)).toPoint();
        QImage image;
        ASSERT_TRUE(waitUntil(
            [&] {
                image = harness.grab();
                return colourful(image.pixelColor(204, 230)) && colourful(image.pixelColor(centre));
            },
            30s))
            << "both videos drawn";
        const QString path = vesk::test::artifactFolder() + QStringLiteral("/playback-widgets-") + palette + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        // The round video is clipped to its circle: the square's corner is the page's black.
        const QPoint corner = circle->mapToScene(QPointF(6, 6)).toPoint();
        EXPECT_TRUE(dark(image.pixel(corner)));
        const QPoint barMiddle = bar->mapToScene(QPointF(bar->width() - 20, 35)).toPoint();
        EXPECT_EQ(image.pixelColor(barMiddle), UiServices::forEngine(&harness.engine())->theme().surface())
            << "the dock rests at the bottom";
        EXPECT_GT(bar->mapToScene(QPointF(0, 0)).y(), 500);
    }
}

} // namespace
} // namespace vesk::test
