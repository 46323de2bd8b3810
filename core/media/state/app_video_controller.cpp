#include "core/media/state/app_video_controller.h"

#include "core/api/tolvane_api.h"
#include "core/media/cache/media_runtime.h"
#include "core/media/content_media_routes.h"
#include "core/media/media_url_trust.h"
#include "core/media/playback/preview_video_queue.h"
#include "core/media/relay/content_media_relay.h"
#include "core/media/state/account_content_media_lease.h"
#include "core/media/state/content_media_state.h"
#include "core/state/app_state.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/util/errors.h"

#include <QUrlQuery>

namespace vesk {

namespace {

const QString kAccountChanged = QStringLiteral("media_account_changed");

VideoDataSource scopedSource(const QUrl& uri)
{
    VideoDataSource source;
    source.kind = VideoSourceKind::Network;
    source.uri = uri.toString(QUrl::FullyEncoded);
    source.httpHeaders.insert(QStringLiteral("Cache-Control"), QStringLiteral("no-store"));
    return source;
}

} // namespace

bool isHlsPlaybackSource(const QUrl& source)
{
    return QUrlQuery(source).queryItemValue(QStringLiteral("rendition"), QUrl::FullyDecoded) == u"master"_qs
        || source.path().toLower().endsWith(u".m3u8"_qs);
}

AccountVideoController::AccountVideoController(VideoPlayerBackend& backend, TimerSource& timers, AppState& state,
                                               MediaRuntime* media, QUrl sourceUri, AppVideoOptions options,
                                               QObject* parent)
    : VideoController(backend, timers, scopedSource(sourceUri), parent)
    , m_state(&state)
    , m_media(media)
    , m_sourceUri(std::move(sourceUri))
    , m_options(options)
{
    AccountContentMediaLease::AccountOptions leaseOptions;
    QPointer<AccountVideoController> self(this);
    leaseOptions.foregroundPlayback = [self, media] {
        return !self || !media || media->previewVideos().isPreviewVideoForeground(self.data());
    };
    leaseOptions.onInvalidated = [self] {
        if (self) {
            self->onAccountChanged();
        }
    };
    m_lease = std::make_shared<AccountContentMediaLease>(state, std::move(leaseOptions));
}

AccountVideoController::~AccountVideoController()
{
    // A controller dropped without disposal still gives its reads back.
    if (m_lease) {
        m_lease->close();
    }
}

bool AccountVideoController::isStillValid() const
{
    return !m_disposed && m_lease && m_lease->isCurrent();
}

void AccountVideoController::cancelVideoReads()
{
    m_lease->close();
}

QCoro::Task<void> AccountVideoController::initialize()
{
    if (!m_initializeFuture) {
        m_initializeFuture.emplace();
        QCoro::Task<void> running = initializeScoped(QPointer<AccountVideoController>(this), *m_initializeFuture);
        Q_UNUSED(running);
    }
    return m_initializeFuture->wait();
}

QCoro::Task<void> AccountVideoController::dispose()
{
    if (!m_disposeFuture) {
        m_disposeFuture.emplace();
        QCoro::Task<void> running = disposeScoped(QPointer<AccountVideoController>(this), *m_disposeFuture);
        Q_UNUSED(running);
    }
    return m_disposeFuture->wait();
}

QCoro::Task<void> AccountVideoController::initializeScoped(QPointer<AccountVideoController> self, OneShot<void> done)
{
    const auto valid = [&self] { return self && self->isStillValid(); };
    const auto changed = [] { return std::make_exception_ptr(StateError(kAccountChanged)); };
    std::shared_ptr<ContentMediaRelay> relay;
    try {
        if (!valid()) {
            done.fail(changed());
            co_return;
        }
        std::shared_ptr<AccountContentMediaLease> lease = self->m_lease;
        QCoro::Task<QUrl> asking = lease->playbackSource(self->m_sourceUri);
        const QUrl source = co_await std::move(asking);
        if (!valid() || !self->m_state) {
            done.fail(changed());
            co_return;
        }
        self->m_isHls = isHlsPlaybackSource(source);
        ContentMediaRelay::Options options;
        options.lease = lease;
        options.upstream = source;
        options.apiBase = QUrl(self->m_state->api()->baseUrl());
        options.timers = &self->m_state->timers();
        options.random = &self->m_state->random();
        QCoro::Task<std::shared_ptr<ContentMediaRelay>> starting = ContentMediaRelay::start(std::move(options));
        relay = co_await std::move(starting);
        if (!valid()) {
            QCoro::Task<void> closing = relay->close();
            co_await std::move(closing);
            done.fail(changed());
            co_return;
        }
        self->m_relay = relay;
        VideoDataSource played = scopedSource(relay->uri());
        if (self->m_isHls) {
            played.formatHint = VideoDataSource::kHlsHint;
        }
        self->setDataSource(std::move(played));
    } catch (...) {
        done.fail(std::current_exception());
        co_return;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<void> initialising = self->VideoController::initialize();
        co_await std::move(initialising);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // An account change disposes the player under us: that, not the
        // player's own error, is why it ended.
        const bool accountChanged = !valid();
        QCoro::Task<void> closing = relay->close();
        co_await std::move(closing);
        done.fail(accountChanged ? changed() : failure);
        co_return;
    }
    if (!valid()) {
        done.fail(changed());
        co_return;
    }
    done.complete();
}

QCoro::Task<void> AccountVideoController::disposeScoped(QPointer<AccountVideoController> self, OneShot<void> done)
{
    if (!self) {
        done.complete();
        co_return;
    }
    self->m_disposed = true;
    self->m_lease->close();
    if (const std::shared_ptr<ContentMediaRelay> relay = self->m_relay) {
        QCoro::Task<void> closing = relay->close();
        co_await std::move(closing);
    }
    if (self) {
        QCoro::Task<void> disposing = self->VideoController::dispose();
        co_await std::move(disposing);
    }
    done.complete();
}

void AccountVideoController::onAccountChanged()
{
    if (m_disposed) {
        return;
    }
    markUnavailable(kAccountChangedText);
    // Through the queue when there is one, so a preview's registration ends
    // with the player instead of holding its slot.
    if (m_media) {
        QCoro::Task<void> disposing = m_media->previewVideos().disposePreviewVideo(this);
        Q_UNUSED(disposing);
    } else {
        QCoro::Task<void> disposing = dispose();
        Q_UNUSED(disposing);
    }
}

std::unique_ptr<VideoController> createAppVideoController(const QUrl& uri, const AppVideoRequest& request)
{
    AppState* state = request.state ? request.state : contentMediaState(request.context);
    MediaRuntime* media = request.media;
    if (!media && state) {
        media = state->mediaCaches().mediaRuntime();
    }
    const std::optional<QUrl> apiBase = state ? std::optional<QUrl>(QUrl(state->api()->baseUrl())) : std::nullopt;
    const bool scoped = isScopedContentMediaUri(uri, apiBase);
    if (scoped && !state) {
        throw StateError(QStringLiteral("Content media account scope is missing"));
    }
    if (!scoped && !isTrustedRemoteMediaUri(uri)) {
        throw StateError(QStringLiteral("Untrusted video URL"));
    }
    VideoPlayerBackend* backend = media ? media->videoBackend() : nullptr;
    if (!backend) {
        throw StateError(QStringLiteral("Video player unavailable"));
    }
    TimerSource& timers = state ? state->timers() : media->timerSource();
    if (scoped) {
        return std::make_unique<AccountVideoController>(*backend, timers, *state, media, uri, request.options);
    }
    VideoDataSource source;
    source.kind = VideoSourceKind::Network;
    source.uri = uri.toString(QUrl::FullyEncoded);
    return std::make_unique<VideoController>(*backend, timers, std::move(source));
}

bool isAppVideoControllerCurrent(const VideoController* controller)
{
    const auto* account = qobject_cast<const AccountVideoController*>(controller);
    return !account || account->isStillValid();
}

void cancelPreviewVideoPreparation(PreviewVideoQueue& queue, VideoController* controller)
{
    if (auto* account = qobject_cast<AccountVideoController*>(controller)) {
        account->cancelVideoReads();
    }
    queue.cancelPreviewVideoPreparation(controller);
}

} // namespace vesk
