#include "shared/media/video_surface_item.h"

#include "plugins/mpv/mpv_system_backend.h"
#include "tests/support/qml_harness.h"
#include "tests/support/task_probe.h"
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

    VideoSurfaceItem* surface(const char* name) const
    {
        return qobject_cast<VideoSurfaceItem*>(harness.findItem(QString::fromLatin1(name)));
    }

    QTemporaryDir folder;
    std::unique_ptr<MpvSystemBackend> backend;
    QmlHarness harness{QSize(800, 600)};
};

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
