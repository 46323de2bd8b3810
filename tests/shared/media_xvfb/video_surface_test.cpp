#include "shared/media/video_surface_item.h"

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
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

QString makeClip(const QTemporaryDir& folder, const QString& size, int seconds)
{
    const QString path = folder.filePath(QStringLiteral("clip-%1.mp4").arg(size));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=%1:rate=25").arg(size), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("sine=frequency=440"), QStringLiteral("-t"), QString::number(seconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    return ffmpeg.waitForFinished(120'000) && ffmpeg.exitCode() == 0 ? path : QString();
}


bool dark(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

// A 4:3 box with one surface, or two for the move between them.
const QByteArray kPage = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 800; height: 600; color: "#336699"
    Rectangle {
        objectName: "box"; x: 0; y: 0; width: 400; height: 300; color: "black"
        VideoSurfaceItem { objectName: "card"; anchors.fill: parent }
    }
    Rectangle {
        x: 400; y: 300; width: 400; height: 300; color: "black"
        VideoSurfaceItem { objectName: "full"; anchors.fill: parent }
    }
}
)";

class VideoSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LinuxMpvSettings settings;
        settings.audioOutput = QStringLiteral("null");
        backend = std::make_unique<MpvSystemBackend>(settings);
        ASSERT_TRUE(harness.loadText(kPage)) << harness.errors().toStdString();
        ASSERT_EQ(harness.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    }

    int create(const QString& path)
    {
        TaskProbe<VideoResult<std::optional<int>>> creating(
            backend->create({.kind = VideoSourceKind::File, .uri = QUrl::fromLocalFile(path).toString()}));
        EXPECT_TRUE(creating.wait());
        const auto* id = std::get_if<std::optional<int>>(&creating.value());
        return id && *id ? **id : 0;
    }

    void play(int id)
    {
        TaskProbe<VideoOutcome> playing(backend->play(id));
        ASSERT_TRUE(playing.wait());
    }

    double positionSeconds(int id)
    {
        TaskProbe<VideoResult<qint64>> asking(backend->position(id));
        EXPECT_TRUE(asking.wait());
        return double(std::get<qint64>(asking.value())) / 1e6;
    }

    VideoSurfaceItem* surface(const char* name) const
    {
        return qobject_cast<VideoSurfaceItem*>(harness.findItem(QString::fromLatin1(name)));
    }

    QTemporaryDir folder;
    std::unique_ptr<MpvSystemBackend> backend;
    QmlHarness harness{QSize(800, 600)};
};

TEST_F(VideoSurfaceTest, AWideVideoIsFittedWithBarsAboveAndBelow)
{
    const QString clip = makeClip(folder, QStringLiteral("640x320"), 6);
    ASSERT_FALSE(clip.isEmpty());
    const int id = create(clip);
    ASSERT_NE(id, 0);
    surface("card")->setFrames(backend->view(id).frames);
    play(id);
    QImage image;
    const bool drawn = waitUntil(
        [&] {
            image = harness.grab();
            return !dark(image.pixel(200, 150));
        },
        30s);
    QDir().mkpath(vesk::test::artifactFolder());
    image.save(vesk::test::artifactFolder() + QStringLiteral("/video-surface-fitted.png"));
    ASSERT_TRUE(drawn) << "the picture reached the surface";
    // 2:1 in 400×300: the picture is 400×200, with 50-pixel bars.
    for (const int x : {20, 200, 380}) {
        EXPECT_TRUE(dark(image.pixel(x, 20))) << x;
        EXPECT_TRUE(dark(image.pixel(x, 280))) << x;
    }
    int coloured = 0;
    for (int x = 10; x < 400; x += 20) {
        const QColor colour = image.pixelColor(x, 110);
        coloured += colour.saturation() > 80 && colour.value() > 60 ? 1 : 0;
    }
    EXPECT_GE(coloured, 5) << "testsrc2's colours fill the middle band";
    EXPECT_EQ(image.pixel(600, 100), qRgb(0x33, 0x66, 0x99));
}

TEST_F(VideoSurfaceTest, APlayingVideoMovesBetweenSurfacesWithoutReloading)
{
    const QString clip = makeClip(folder, QStringLiteral("320x240"), 20);
    ASSERT_FALSE(clip.isEmpty());
    const int id = create(clip);
    ASSERT_NE(id, 0);
    const std::shared_ptr<VideoFrameSource> frames = backend->view(id).frames;
    surface("card")->setFrames(frames);
    play(id);
    ASSERT_TRUE(waitUntil([&] { return positionSeconds(id) > 0.5; }, 30s));
    // Card → full screen → back; time-pos keeps running, so the file was not loaded again.
    surface("card")->setFrames(nullptr);
    surface("full")->setFrames(frames);
    const double before = positionSeconds(id);
    ASSERT_TRUE(waitUntil([&] { return !dark(harness.grab().pixel(600, 450)); }, 30s)) << "drawn on the other surface";
    ASSERT_TRUE(waitUntil([&] { return positionSeconds(id) > before + 0.5; }, 30s));
    surface("full")->setFrames(nullptr);
    surface("card")->setFrames(frames);
    const double moved = positionSeconds(id);
    ASSERT_TRUE(waitUntil([&] { return !dark(harness.grab().pixel(200, 150)); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return positionSeconds(id) > moved + 0.5; }, 30s));
    EXPECT_GT(positionSeconds(id), moved) << "no restart from the beginning";
}

TEST_F(VideoSurfaceTest, ManyPlayersCreatedDrawnAndDisposedWhileRendering)
{
    const QString clip = makeClip(folder, QStringLiteral("160x120"), 2);
    ASSERT_FALSE(clip.isEmpty());
    for (int round = 0; round < 200; ++round) {
        const int id = create(clip);
        ASSERT_NE(id, 0) << round;
        surface(round % 2 == 0 ? "card" : "full")->setFrames(backend->view(id).frames);
        play(id);
        QTest::qWait(round % 10 == 0 ? 60 : 5);
        TaskProbe<void> disposing(backend->dispose(id));
        ASSERT_TRUE(disposing.wait());
        if (round % 3 == 0) {
            surface(round % 2 == 0 ? "card" : "full")->setFrames(nullptr);
        }
    }
    surface("card")->setFrames(nullptr);
    surface("full")->setFrames(nullptr);
    QTest::qWait(200);
    EXPECT_EQ(backend->playerCount(), 0);
}

} // namespace
} // namespace vesk::test
