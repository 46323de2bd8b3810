#include "shared/media/video_playback_surface_state.h"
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
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

QString makeClip(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {u"-v"_qs, u"error"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc2=size=640x360:rate=25"_qs, u"-t"_qs,
                  u"75"_qs, u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-pix_fmt"_qs, u"yuv420p"_qs, path});
    return ffmpeg.waitForFinished(180'000) && ffmpeg.exitCode() == 0 ? path : QString();
}

const QByteArray kPage = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 720; height: 480; color: "black"
    VideoPlaybackSurface {
        anchors.fill: parent
        showSoundButton: true
        VideoSurfaceItem { objectName: "video"; anchors.fill: parent }
    }
}
)";

// The surface with its controls over a paused real video, 62 s in.
TEST(VideoPlaybackSurfaceXvfb, ShowsItsControlsOverARealVideo)
{
    QTemporaryDir folder;
    const QString clip = makeClip(folder);
    ASSERT_FALSE(clip.isEmpty());
    LinuxMpvSettings settings;
    settings.audioOutput = QStringLiteral("null");
    MpvSystemBackend backend(settings);
    QtTimerSource timers;
    for (const bool dark : {false, true}) {
        QmlHarness harness(QSize(720, 480));
        UiServices::forEngine(&harness.engine())->theme().setDark(dark);
        ASSERT_TRUE(harness.loadText(kPage)) << harness.errors().toStdString();
        ASSERT_EQ(harness.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        VideoController controller(backend, timers, {.kind = VideoSourceKind::File, .uri = QUrl::fromLocalFile(clip).toString()});
        TaskProbe<bool> made(controller.initialise());
        ASSERT_TRUE(made.wait());
        ASSERT_TRUE(made.value()) << controller.errorDescription().toStdString();
        ASSERT_TRUE(waitUntil([&] { return controller.initialised() && controller.durationMicros() > 0; }, 30s));
        auto* video = qobject_cast<VideoSurfaceItem*>(harness.findItem(u"video"_qs));
        ASSERT_NE(video, nullptr);
        video->setFrames(controller.view().frames);
        QObject* surface = harness.findItem(u"video-playback-surface-focus"_qs);
        ASSERT_NE(surface, nullptr);
        surface->setProperty("controller", QVariant::fromValue(static_cast<QObject*>(&controller)));
        TaskProbe<bool> seeking(controller.seekTo(62'000'000));
        ASSERT_TRUE(seeking.wait());
        TaskProbe<bool> playing(controller.play());
        ASSERT_TRUE(playing.wait());
        ASSERT_TRUE(waitUntil([&] { return video->hasVideo(); }, 30s));
        TaskProbe<bool> pausing(controller.pause());
        ASSERT_TRUE(pausing.wait());
        QQuickItem* time = harness.findItem(u"video-playback-time"_qs);
        ASSERT_NE(time, nullptr);
        ASSERT_TRUE(waitUntil([&] { return time->property("text").toString().startsWith(u"1:0"); }, 30s))
            << time->property("text").toString().toStdString();
        QImage image;
        const bool drawn = waitUntil(
            [&] {
                image = harness.grab();
                const QColor middle = image.pixelColor(360, 120);
                return middle.saturation() > 60 || middle.value() > 60;
            },
            30s);
        QDir().mkpath(vesk::test::artifactFolder());
        image.save((vesk::test::artifactFolder() + QStringLiteral("/video-playback-surface-%1.png")).arg(dark ? u"dark"_qs : u"light"_qs));
        ASSERT_TRUE(drawn) << "the picture reached the surface";
        EXPECT_TRUE(harness.findItem(u"video-playback-toggle"_qs)->isVisible());
        EXPECT_EQ(harness.findItem(u"video-playback-toggle"_qs)->property("label").toString(), u"Воспроизвести");
        EXPECT_TRUE(harness.findItem(u"video-playback-sound"_qs)->isVisible());
        TaskProbe<void> disposing(controller.dispose());
        ASSERT_TRUE(disposing.wait());
    }
}

} // namespace
} // namespace vesk::test
