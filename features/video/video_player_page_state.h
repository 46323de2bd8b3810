#pragma once

#include "features/video/channel_post_media_actions.h"

#include "core/media/device_media_exporter.h"
#include "core/media/playback/video_controller.h"
#include "core/models/continuous_qualified_view_tracker.h"
#include "core/models/creator_channel_post_item.h"
#include "core/util/async/timer_source.h"
#include "shared/lifecycle/app_lifecycle_state.h"
#include "shared/navigation/route_request.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AppState;
class BackgroundMediaPip;
class Clock;
class LifecycleService;
class MediaRuntime;
class UiHost;
class VeskItem;

// The routes the player page opens, made by the app: the page never reaches
// into the root, whose placeholders answer until those screens exist.
struct VideoPlayerRoutes {
    std::function<RouteRequest(const VeskItem& vesk)> channelPage;
    std::function<RouteRequest(const ContentReportTarget& target)> reportSheet;
};

// What the page reaches outside itself.
struct VideoPlayerPageServices {
    AppState* state = nullptr;
    // The state's runtime when null.
    MediaRuntime* media = nullptr;
    LifecycleService* lifecycle = nullptr;
    TimerSource* timers = nullptr;
    // Watch time on its monotonic time line; the state's clock when null.
    const Clock* clock = nullptr;
    UiHost* host = nullptr;
    // The page's own route, for "is it the topmost one".
    std::optional<RouteId> route{};
    // The media runtime's when null.
    const DeviceMediaExporter* exporter = nullptr;
    std::function<void(const QString& link)> copyLink{};
    VideoPlayerRoutes routes{};
    // Whether the page's animations run (its window is shown); true when empty.
    std::function<bool()> tickersEnabled{};
};

// The full-screen player of one channel post's video: opens it through the
// app's controller factory, counts a qualified view after 1 s of unbroken
// playback and reports watch progress every 15 s, saves the video to the
// device, and hands playback to picture-in-picture when the app leaves the
// screen (the desktop has none, so that answers false and playback goes on).
class VideoPlayerPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hudVisible READ hudVisible WRITE setHudVisible NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(vesk::VideoController* controller READ controller NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool hasDownload READ hasDownload NOTIFY changed)
    Q_PROPERTY(bool hasVesk READ hasVesk NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Maps with "icon" and "label": "Открыть веск", then the post's actions.
    Q_PROPERTY(QVariantList menuActions READ menuActions NOTIFY changed)

public:
    static constexpr qint64 kSyncMicros = 15'000'000;
    static constexpr qint64 kSampleMicros = 100'000;
    static constexpr qint64 kMaxSampleGapMs = 250;
    static constexpr qint64 kMinCountedMs = 1000;
    static constexpr qint64 kMaxCountedMs = 86'400'000;

    VideoPlayerPageState(CreatorChannelPostItem post, VideoPlayerPageServices services, QObject* parent = nullptr);
    // Disposal: progress saved once more, picture-in-picture left, the
    // controller disposed (none of it awaited).
    ~VideoPlayerPageState() override;

    [[nodiscard]] static QString openFailedText() { return QStringLiteral("Не удалось открыть видео"); }
    [[nodiscard]] static QString saveFailedText() { return QStringLiteral("Не удалось сохранить видео"); }

    [[nodiscard]] bool hudVisible() const { return m_hudVisible; }
    void setHudVisible(bool visible);
    [[nodiscard]] const QString& errorText() const { return m_error; }
    [[nodiscard]] VideoController* controller() const { return m_controller.get(); }
    [[nodiscard]] bool downloading() const { return m_downloading; }
    [[nodiscard]] bool hasDownload() const { return !m_post.isLocked(); }
    [[nodiscard]] bool hasVesk() const { return m_post.vesk() != nullptr; }
    [[nodiscard]] QString title() const { return m_post.title(); }
    [[nodiscard]] QVariantList menuActions() const;
    [[nodiscard]] const CreatorChannelPostItem& post() const { return m_post; }
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] bool inPip() const { return m_pip; }
    [[nodiscard]] bool viewCounted() const { return m_viewCounted; }
    [[nodiscard]] qint64 watchedMs() const { return m_watchedMs; }
    [[nodiscard]] bool playbackQualifiesNow() const;
    // The post's media actions (share, copy, report), without "Открыть веск".
    [[nodiscard]] std::vector<MediaMenuAction> postMediaActions() const;

    // Opening; the page starts it once it is shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void downloadVideo();
    Q_INVOKABLE void runMenuAction(int index);
    Q_INVOKABLE void closePage();
    // Hands the controller's frames to the page's video item.
    Q_INVOKABLE void attachVideo(QObject* videoItem);
    void sampleQualifiedPlayback();
    void sync();
    void lifecycleChanged(AppLifecycleState state);
    [[nodiscard]] QCoro::Task<void> handleBackgroundMediaAction(QString action, bool playing);
    [[nodiscard]] QCoro::Task<void> enterPip();
    [[nodiscard]] QCoro::Task<void> exitPip();
    [[nodiscard]] QCoro::Task<void> init();
    [[nodiscard]] QCoro::Task<void> download();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] BackgroundMediaPip* pip() const;
    [[nodiscard]] MediaRuntime* media() const;
    [[nodiscard]] const DeviceMediaExporter* exporter() const;
    [[nodiscard]] const Clock& clock() const;
    [[nodiscard]] qint64 nowMs() const;
    [[nodiscard]] double aspectRatio() const;
    [[nodiscard]] QString playbackUrl() const;
    void armSync();
    void armSample();
    void breakContinuity();
    void saveProgress(qint64 watchedMs);
    void showSnack(const QString& text);
    void openVesk();

    CreatorChannelPostItem m_post;
    VideoPlayerPageServices m_services;
    std::unique_ptr<VideoController> m_controller;
    ContinuousQualifiedViewTracker m_tracker;
    TimerHandle m_syncTimer;
    TimerHandle m_sampleTimer;
    QString m_error;
    std::optional<qint64> m_lastSampleMs;
    qint64 m_watchedMs = 0;
    bool m_hudVisible = true;
    bool m_started = false;
    bool m_pipTransition = false;
    bool m_active = true;
    bool m_pip = false;
    bool m_saveRunning = false;
    bool m_viewCounted = false;
    bool m_downloading = false;
};

} // namespace vesk
