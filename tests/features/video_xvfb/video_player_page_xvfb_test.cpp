#include "features/video/video_player_page_state.h"

#include "core/media/cache/media_runtime.h"
#include "core/models/vesk_item.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/qt_timer_source.h"
#include "plugins/mpv/mpv_system_backend.h"
#include "shared/services/ui_services.h"
#include "shared/testing/fake_ui_host.h"
#include "shared/theme/tolvane_theme.h"
#include "tests/support/qml_harness.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_VideoPlugin)

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

QString makeClip(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("release.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {u"-v"_qs, u"error"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc2=size=960x540:rate=25"_qs, u"-t"_qs,
                  u"20"_qs, u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-pix_fmt"_qs, u"yuv420p"_qs, path});
    return ffmpeg.waitForFinished(180'000) && ffmpeg.exitCode() == 0 ? path : QString();
}

// Real libmpv, playing a local copy in place of the post's remote video.
class LocalCopyBackend final : public VideoPlayerBackend {
public:
    LocalCopyBackend(VideoPlayerBackend& inner, QString file) : m_inner(inner), m_file(std::move(file)) {}

    QCoro::Task<VideoOutcome> init() override { return m_inner.init(); }
    QCoro::Task<VideoResult<std::optional<int>>> create(VideoDataSource) override
    {
        return m_inner.create({.kind = VideoSourceKind::File, .uri = QUrl::fromLocalFile(m_file).toString()});
    }
    QCoro::Task<VideoOutcome> play(int id) override { return m_inner.play(id); }
    QCoro::Task<VideoOutcome> pause(int id) override { return m_inner.pause(id); }
    QCoro::Task<VideoOutcome> seek(int id, qint64 micros) override { return m_inner.seek(id, micros); }
    QCoro::Task<VideoOutcome> setVolume(int id, double volume) override { return m_inner.setVolume(id, volume); }
    QCoro::Task<VideoOutcome> setSpeed(int id, double speed) override { return m_inner.setSpeed(id, speed); }
    QCoro::Task<VideoOutcome> setLooping(int id, bool looping) override { return m_inner.setLooping(id, looping); }
    QCoro::Task<VideoOutcome> setMixWithOthers(bool mix) override { return m_inner.setMixWithOthers(mix); }
    QCoro::Task<VideoResult<qint64>> position(int id) override { return m_inner.position(id); }
    QCoro::Task<void> dispose(int id) override { return m_inner.dispose(id); }
    std::shared_ptr<VideoEventStream> events(int id) override { return m_inner.events(id); }
    VideoView view(int id) override { return m_inner.view(id); }

private:
    VideoPlayerBackend& m_inner;
    QString m_file;
};

class RuntimeCaches final : public AppStateMediaCaches {
public:
    explicit RuntimeCaches(MediaRuntime& runtime) : m_runtime(runtime) {}
    QCoro::Task<void> resetSession() override { co_return; }
    QCoro::Task<void> clearPostImageAccount(QString) override { co_return; }
    MediaRuntime* mediaRuntime() override { return &m_runtime; }

private:
    MediaRuntime& m_runtime;
};

const QByteArray kPage = R"(
import QtQuick
import Vesk.Video
Item {
    id: root
    width: 720; height: 480
    property QtObject pageState
    Loader {
        anchors.fill: parent
        active: root.pageState !== null
        sourceComponent: VideoPlayerPage { pageState: root.pageState }
    }
}
)";

TEST(VideoPlayerPageXvfb, ThePageWithItsMenuOverARealVideo)
{
    QTemporaryDir folder;
    const QString clip = makeClip(folder);
    ASSERT_FALSE(clip.isEmpty());
    LinuxMpvSettings settings;
    settings.audioOutput = QStringLiteral("null");
    MpvSystemBackend mpv(settings);
    LocalCopyBackend backend(mpv, clip);
    auto timers = std::make_shared<QtTimerSource>();
    MediaRuntime::Options media;
    media.secureStore = std::make_shared<InMemorySecureStore>();
    media.timers = timers.get();
    media.base = folder.filePath(u"cache"_qs);
    media.videoBackend = &backend;
    MediaRuntime runtime(std::move(media));
    AppStateServices services;
    services.preferences = std::make_shared<InMemoryPreferencesStore>();
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.timers = timers;
    services.mediaCaches = std::make_shared<RuntimeCaches>(runtime);
    AppState state(std::move(services));

    for (const bool dark : {false, true}) {
        QmlHarness harness(QSize(720, 480));
        UiServices::forEngine(&harness.engine())->theme().setDark(dark);
        ASSERT_TRUE(harness.loadText(kPage)) << harness.errors().toStdString();
        ASSERT_EQ(harness.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        FakeUiHost host;
        VeskItem::Fields vesk;
        vesk.id = u"v-1"_qs;
        vesk.title = u"Северный веск"_qs;
        CreatorChannelPostItem::Fields fields;
        fields.id = u"rel-1"_qs;
        fields.title = u"Выпуск о северном сиянии"_qs;
        fields.videoUrl = u"https://media.vesk.test/v/aurora.mp4"_qs;
        fields.releaseType = u"video"_qs;
        fields.accessLevel = u"public"_qs;
        fields.shareUrl = u"https://vesk.test/p/rel-1"_qs;
        fields.vesk = VeskItem(vesk);
        VideoPlayerPageServices pageServices;
        pageServices.state = &state;
        pageServices.timers = timers.get();
        pageServices.host = &host;
        VideoPlayerPageState page(CreatorChannelPostItem(fields), pageServices);
        harness.root()->setProperty("pageState", QVariant::fromValue(static_cast<QObject*>(&page)));
        ASSERT_TRUE(waitUntil([&] { return page.controller() != nullptr; }, 60s)) << page.errorText().toStdString();
        QQuickItem* video = harness.findItem(u"video-player-video"_qs);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(waitUntil([&] { return video->property("hasVideo").toBool(); }, 30s));
        QQuickItem* menuButton = harness.findItem(u"video-player-menu"_qs);
        ASSERT_NE(menuButton, nullptr);
        ASSERT_TRUE(waitUntil([&] { return menuButton->isVisible(); }));
        ASSERT_TRUE(harness.click(menuButton));
        ASSERT_TRUE(waitUntil([&] { return harness.findItem(u"video-library-download"_qs) != nullptr; }));
        QImage image;
        const bool drawn = waitUntil(
            [&] {
                image = harness.grab();
                const QColor middle = image.pixelColor(200, 300);
                return middle.saturation() > 60 || middle.value() > 60;
            },
            30s);
        QDir().mkpath(vesk::test::artifactFolder());
        image.save((vesk::test::artifactFolder() + QStringLiteral("/video-player-page-menu-%1.png")).arg(dark ? u"dark"_qs : u"light"_qs));
        EXPECT_TRUE(drawn) << "the picture reached the page";
        EXPECT_EQ(page.menuActions().first().toMap().value(u"label"_qs).toString(), u"Открыть веск");
        harness.root()->setProperty("pageState", QVariant::fromValue(static_cast<QObject*>(nullptr)));
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace vesk::test
