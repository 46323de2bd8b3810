#include "features/video/video_player_page_state.h"

#include "core/media/background_media_pip.h"
#include "core/media/cache/media_runtime.h"
#include "core/media/state/app_video_controller.h"
#include "core/media/state/save_app_media_source.h"
#include "core/models/vesk_item.h"
#include "core/state/app_state.h"
#include "core/state/content/content_part.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/media/relay/content_media_relay.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "shared/lifecycle/lifecycle_service.h"
#include "shared/media/video_surface_item.h"
#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

#include <algorithm>

namespace vesk {

namespace {

const Clock& clockOf(const VideoPlayerPageServices& services)
{
    if (services.clock != nullptr) {
        return *services.clock;
    }
    return services.state != nullptr ? services.state->clock() : SystemClock::system();
}

// Whatever the controller was, it goes: scoped ones release their lease.
void disposeDetached(std::unique_ptr<VideoController> controller)
{
    if (!controller) {
        return;
    }
    auto disposal = [](std::unique_ptr<VideoController> owned) -> QCoro::Task<void> {
        auto disposing = owned->dispose();
        co_await std::move(disposing);
    };
    QCoro::Task<void> running = disposal(std::move(controller));
    Q_UNUSED(running);
}

template<typename T>
void detach(QCoro::Task<T> task)
{
    auto driven = [](QCoro::Task<T> inner) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
        }
    };
    QCoro::Task<void> running = driven(std::move(task));
    Q_UNUSED(running);
}

} // namespace

VideoPlayerPageState::VideoPlayerPageState(CreatorChannelPostItem post, VideoPlayerPageServices services, QObject* parent)
    : QObject(parent), m_post(std::move(post)), m_services(std::move(services)),
      m_tracker(clockOf(m_services), ContinuousQualifiedViewTracker::kDefaultRequiredMicros)
{
    if (m_services.lifecycle != nullptr) {
        connect(m_services.lifecycle, &LifecycleService::stateChanged, this,
                [this](AppLifecycleState state) { lifecycleChanged(state); });
    }
    if (BackgroundMediaPip* channel = pip()) {
        QPointer<VideoPlayerPageState> self(this);
        channel->registerActionHandler(this, [self](QString action, bool playing) -> QCoro::Task<void> {
            if (!self) {
                co_return;
            }
            auto handling = self->handleBackgroundMediaAction(std::move(action), playing);
            co_await std::move(handling);
        });
    }
}

VideoPlayerPageState::~VideoPlayerPageState()
{
    if (m_services.lifecycle != nullptr) {
        disconnect(m_services.lifecycle, nullptr, this, nullptr);
    }
    if (BackgroundMediaPip* channel = pip()) {
        channel->unregisterActionHandler(this);
        detach(channel->exit());
    }
    m_syncTimer.cancel();
    m_sampleTimer.cancel();
    if (m_controller && m_controller->initialised()) {
        saveProgress(m_watchedMs);
    }
    if (m_controller) {
        disconnect(m_controller.get(), nullptr, this, nullptr);
        disposeDetached(std::move(m_controller));
    }
}

MediaRuntime* VideoPlayerPageState::media() const
{
    if (m_services.media != nullptr) {
        return m_services.media;
    }
    return m_services.state != nullptr ? m_services.state->mediaCaches().mediaRuntime() : nullptr;
}

const DeviceMediaExporter* VideoPlayerPageState::exporter() const
{
    if (m_services.exporter != nullptr) {
        return m_services.exporter;
    }
    MediaRuntime* runtime = media();
    return runtime != nullptr ? runtime->deviceMediaExporter() : nullptr;
}

BackgroundMediaPip* VideoPlayerPageState::pip() const
{
    MediaRuntime* runtime = media();
    return runtime != nullptr ? &runtime->backgroundMedia() : nullptr;
}

const Clock& VideoPlayerPageState::clock() const
{
    return clockOf(m_services);
}

qint64 VideoPlayerPageState::nowMs() const
{
    return clock().monotonicMicros() / 1000;
}

double VideoPlayerPageState::aspectRatio() const
{
    const QSize size = m_controller ? m_controller->size() : QSize();
    return size.isValid() && size.height() > 0 ? double(size.width()) / size.height() : 0.0;
}

QString VideoPlayerPageState::playbackUrl() const
{
    if (const auto* account = qobject_cast<const AccountVideoController*>(m_controller.get())) {
        if (account->relay()) {
            return account->relay()->uri().toString();
        }
        return account->sourceUri().toString();
    }
    return m_post.videoUrl();
}

void VideoPlayerPageState::setHudVisible(bool visible)
{
    if (m_hudVisible != visible) {
        m_hudVisible = visible;
        Q_EMIT changed();
    }
}

void VideoPlayerPageState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    detach(init());
}

QCoro::Task<void> VideoPlayerPageState::init()
{
    QPointer<VideoPlayerPageState> self(this);
    std::unique_ptr<VideoController> made;
    try {
        const QUrl uri(m_post.videoUrl().trimmed(), QUrl::StrictMode);
        made = createAppVideoController(uri, {.state = m_services.state,
                                              .media = m_services.media,
                                              .options = {.allowBackgroundPlayback = true, .mixWithOthers = false}});
        VideoController* controller = made.get();
        auto initialising = controller->initialize();
        co_await std::move(initialising);
        if (!self) {
            disposeDetached(std::move(made));
            co_return;
        }
        connect(controller, &VideoController::valueChanged, this, &VideoPlayerPageState::sampleQualifiedPlayback);
        auto playing = controller->play();
        if (!co_await std::move(playing)) {
            throw StateError(controller->errorDescription());
        }
        if (BackgroundMediaPip* channel = self ? pip() : nullptr) {
            const QSize size = controller->size();
            const double ratio = size.isValid() && size.height() > 0 ? double(size.width()) / size.height() : 0.0;
            QString url = m_post.videoUrl();
            if (const auto* account = qobject_cast<const AccountVideoController*>(controller)) {
                url = account->relay() ? account->relay()->uri().toString() : account->sourceUri().toString();
            }
            auto preparing = channel->prepare(true, controller->positionMicros(), m_post.title(), url, ratio);
            co_await std::move(preparing);
        }
    } catch (...) {
        if (self) {
            self->m_error = openFailedText();
            Q_EMIT self->changed();
        }
        disposeDetached(std::move(made));
        co_return;
    }
    if (!self) {
        disposeDetached(std::move(made));
        co_return;
    }
    m_controller = std::move(made);
    armSync();
    armSample();
    Q_EMIT changed();
}

void VideoPlayerPageState::armSync()
{
    if (m_services.timers == nullptr) {
        return;
    }
    QPointer<VideoPlayerPageState> self(this);
    m_syncTimer = m_services.timers->schedule(kSyncMicros, [self] {
        if (self) {
            self->sync();
            self->armSync();
        }
    });
}

void VideoPlayerPageState::armSample()
{
    if (m_services.timers == nullptr) {
        return;
    }
    QPointer<VideoPlayerPageState> self(this);
    m_sampleTimer = m_services.timers->schedule(kSampleMicros, [self] {
        if (self) {
            self->sampleQualifiedPlayback();
            self->armSample();
        }
    });
}

bool VideoPlayerPageState::playbackQualifiesNow() const
{
    const VideoController* controller = m_controller.get();
    if (!m_active || controller == nullptr) {
        return false;
    }
    if (m_services.lifecycle != nullptr && m_services.lifecycle->state() != AppLifecycleState::Resumed) {
        return false;
    }
    if (!controller->initialised() || !controller->playing() || controller->buffering() ||
        !controller->errorDescription().isEmpty()) {
        return false;
    }
    if (m_services.tickersEnabled && !m_services.tickersEnabled()) {
        return false;
    }
    if (m_services.host != nullptr && m_services.route && !m_services.host->isCurrent(*m_services.route)) {
        return false;
    }
    return true;
}

void VideoPlayerPageState::breakContinuity()
{
    m_tracker.update(false);
    m_lastSampleMs.reset();
}

void VideoPlayerPageState::sampleQualifiedPlayback()
{
    if (!playbackQualifiesNow()) {
        breakContinuity();
        return;
    }
    const qint64 now = nowMs();
    if (m_lastSampleMs && now >= *m_lastSampleMs) {
        m_watchedMs += std::clamp<qint64>(now - *m_lastSampleMs, 0, kMaxSampleGapMs);
    }
    m_lastSampleMs = now;
    const bool qualified = m_tracker.update(true, clock().now());
    if (qualified && !m_viewCounted) {
        m_viewCounted = true;
        m_watchedMs = std::clamp<qint64>(m_watchedMs, kMinCountedMs, kMaxCountedMs);
        saveProgress(m_watchedMs);
    }
}

void VideoPlayerPageState::saveProgress(qint64 watchedMs)
{
    auto* part = m_services.state != nullptr ? dynamic_cast<ContentPart*>(&m_services.state->content()) : nullptr;
    if (part == nullptr || !m_controller) {
        return;
    }
    detach(part->saveVideoProgress(m_post.id(), m_controller->durationMicros() / 1000,
                                   m_controller->positionMicros() / 1000, watchedMs));
}

void VideoPlayerPageState::sync()
{
    if (m_saveRunning || !(m_active || m_pip) || !m_controller || !m_controller->initialised()) {
        return;
    }
    auto* part = m_services.state != nullptr ? dynamic_cast<ContentPart*>(&m_services.state->content()) : nullptr;
    if (part == nullptr) {
        return;
    }
    m_saveRunning = true;
    QPointer<VideoPlayerPageState> self(this);
    auto saving = [](QPointer<VideoPlayerPageState> self, QCoro::Task<void> inner) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
        }
        if (self) {
            self->m_saveRunning = false;
        }
    };
    detach(saving(self, part->saveVideoProgress(m_post.id(), m_controller->durationMicros() / 1000,
                                                m_controller->positionMicros() / 1000, m_watchedMs)));
}

void VideoPlayerPageState::lifecycleChanged(AppLifecycleState state)
{
    if (state != AppLifecycleState::Resumed) {
        breakContinuity();
    }
    switch (state) {
    case AppLifecycleState::Inactive:
        return;
    case AppLifecycleState::Paused:
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Detached:
        m_active = false;
        detach(enterPip());
        return;
    case AppLifecycleState::Resumed:
        m_active = true;
        breakContinuity();
        detach(exitPip());
        return;
    }
}

QCoro::Task<void> VideoPlayerPageState::enterPip()
{
    BackgroundMediaPip* channel = pip();
    if (m_pipTransition || !m_controller || !m_controller->initialised() || !m_controller->playing() ||
        channel == nullptr) {
        co_return;
    }
    QPointer<VideoPlayerPageState> self(this);
    m_pipTransition = true;
    auto entering = channel->enter(m_controller->positionMicros(), m_post.title(), m_post.videoUrl(), aspectRatio());
    const bool entered = co_await std::move(entering);
    if (self) {
        self->m_pip = entered;
        self->m_pipTransition = false;
    }
}

QCoro::Task<void> VideoPlayerPageState::exitPip()
{
    BackgroundMediaPip* channel = pip();
    if (m_pipTransition || !m_controller || !m_controller->initialised() || channel == nullptr) {
        co_return;
    }
    QPointer<VideoPlayerPageState> self(this);
    m_pipTransition = true;
    auto exiting = channel->exit();
    const std::optional<qint64> position = co_await std::move(exiting);
    if (!self || !self->m_controller) {
        co_return;
    }
    self->m_pip = false;
    QPointer<VideoController> controller = self->m_controller.get();
    if (position && *position > 0 && *position < controller->durationMicros()) {
        auto seeking = controller->seekTo(*position);
        co_await std::move(seeking);
    }
    if (controller) {
        auto playing = controller->play();
        co_await std::move(playing);
    }
    if (self) {
        self->m_pipTransition = false;
        Q_EMIT self->changed();
    }
}

QCoro::Task<void> VideoPlayerPageState::handleBackgroundMediaAction(QString action, bool playing)
{
    if (!m_controller || !m_controller->initialised()) {
        co_return;
    }
    QPointer<VideoPlayerPageState> self(this);
    QPointer<VideoController> controller = m_controller.get();
    BackgroundMediaPip* channel = pip();
    if (action == u"close") {
        auto pausing = controller->pause();
        co_await std::move(pausing);
        if (self && channel != nullptr) {
            auto exiting = channel->exit();
            co_await std::move(exiting);
        }
        if (self) {
            self->m_pip = false;
        }
    } else if (action == u"toggle") {
        auto changing = playing ? controller->play() : controller->pause();
        co_await std::move(changing);
        if (self && controller && channel != nullptr) {
            auto reporting = channel->updatePlaybackState(controller->playing(), std::nullopt, std::nullopt, m_post.title());
            co_await std::move(reporting);
        }
        if (self) {
            Q_EMIT self->changed();
        }
    }
}

void VideoPlayerPageState::downloadVideo()
{
    if (!hasDownload() || m_downloading) {
        return;
    }
    detach(download());
}

QCoro::Task<void> VideoPlayerPageState::download()
{
    if (!hasDownload() || m_downloading) {
        co_return;
    }
    m_downloading = true;
    Q_EMIT changed();
    QPointer<VideoPlayerPageState> self(this);
    QString text = saveFailedText();
    try {
        const DeviceMediaExporter* devices = exporter();
        if (devices == nullptr) {
            throw StateError(QStringLiteral("media_export_unavailable"));
        }
        auto saving = saveAppMediaSource(m_services.state, *devices, m_post.videoUrl(), u"video/mp4"_qs);
        const std::optional<ExportedMediaFile> saved = co_await std::move(saving);
        if (saved) {
            text = QStringLiteral("Сохранено в «%1»: %2").arg(saved->location, saved->name);
        }
    } catch (...) {
        text = saveFailedText();
    }
    if (!self) {
        co_return;
    }
    self->showSnack(text);
    self->m_downloading = false;
    Q_EMIT self->changed();
}

void VideoPlayerPageState::showSnack(const QString& text)
{
    AppSnackBars* bars = m_services.host != nullptr ? m_services.host->snackBars() : nullptr;
    if (bars != nullptr) {
        bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = text});
    }
}

std::vector<MediaMenuAction> VideoPlayerPageState::postMediaActions() const
{
    ChannelPostMediaServices services;
    services.state = m_services.state;
    services.copyLink = m_services.copyLink;
    QPointer<const VideoPlayerPageState> self(this);
    services.openReport = [self](const ContentReportTarget& target) {
        if (!self || !self->m_services.host || !self->m_services.routes.reportSheet) {
            return;
        }
        self->m_services.host->push(self->m_services.routes.reportSheet(target));
    };
    return channelPostMediaActions(services, m_post);
}

QVariantList VideoPlayerPageState::menuActions() const
{
    QVariantList entries;
    if (hasVesk()) {
        entries.append(QVariantMap{{u"icon"_qs, u"person_rounded"_qs}, {u"label"_qs, u"Открыть веск"_qs}});
    }
    for (const MediaMenuAction& action : postMediaActions()) {
        entries.append(QVariantMap{{u"icon"_qs, action.icon}, {u"label"_qs, action.label}});
    }
    return entries;
}

void VideoPlayerPageState::runMenuAction(int index)
{
    if (hasVesk()) {
        if (index == 0) {
            openVesk();
            return;
        }
        --index;
    }
    const std::vector<MediaMenuAction> actions = postMediaActions();
    if (index >= 0 && index < static_cast<int>(actions.size()) && actions[size_t(index)].run) {
        actions[size_t(index)].run();
    }
}

void VideoPlayerPageState::openVesk()
{
    if (m_post.vesk() != nullptr && m_services.host != nullptr && m_services.routes.channelPage) {
        m_services.host->push(m_services.routes.channelPage(*m_post.vesk()));
    }
}

void VideoPlayerPageState::attachVideo(QObject* videoItem)
{
    if (auto* surface = qobject_cast<VideoSurfaceItem*>(videoItem)) {
        surface->setFrames(m_controller ? m_controller->view().frames : nullptr);
    }
}

void VideoPlayerPageState::closePage()
{
    if (m_services.host != nullptr) {
        m_services.host->maybePop();
    }
}

} // namespace vesk
