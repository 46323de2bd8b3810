#include "core/state/feeds/feed_refresh.h"

#include "core/api/tolvane_api_exception.h"
#include "core/state/failure_text.h"
#include "core/state/host/chat_access.h"
#include "core/state/host/content_access.h"
#include "core/state/host/state_host.h"
#include "core/state/host/vesk_access.h"
#include "core/util/async/next_turn.h"
#include "core/util/async/spawn.h"
#include "core/util/async/when_all.h"
#include "core/util/async/with_timeout.h"

#include <QPointer>

#include <vector>

namespace vesk {

namespace {

QCoro::Task<void> completed()
{
    co_return;
}

} // namespace

FeedRefresh::FeedRefresh(StateHost& host, ContentAccess& content, ChatAccess& chat, VeskAccess& vesks, QObject* parent)
    : QObject(parent), m_host(host), m_content(content), m_chat(chat), m_vesks(vesks)
{
}

FeedRefresh::~FeedRefresh()
{
    // A refresh whose body never got its turn must not leave callers waiting.
    for (const SurfaceRefresh& refresh : std::as_const(m_refreshes)) {
        refresh.done->complete();
    }
}

QCoro::Task<void> FeedRefresh::refreshFeedSurface(QString surfaceKey, SurfaceLoader loader)
{
    if (m_host.updateRequired() || m_host.backendBindingBlocked() || m_host.isDisposed()) {
        return completed();
    }
    if (const auto it = m_refreshes.constFind(surfaceKey);
        it != m_refreshes.cend() && m_host.isCurrentAccountBoundary(it->boundary)) {
        return it->done->wait();
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    auto done = std::make_shared<OneShot<void>>();
    m_refreshes.insert(surfaceKey, {boundary, done});
    postNextTurn(this, [this, surfaceKey, loader, boundary, done] {
        [[maybe_unused]] QCoro::Task<void> body = runSurface(surfaceKey, loader, boundary, done);
    });
    return done->wait();
}

QCoro::Task<void> FeedRefresh::runSurface(QString surfaceKey, SurfaceLoader loader, AppAccountBoundary boundary,
                                          std::shared_ptr<OneShot<void>> done)
{
    if (!m_host.isCurrentAccountBoundary(boundary)) {
        // Left in place: later calls ignore it and the next one replaces it.
        done->complete();
        co_return;
    }
    QPointer<FeedRefresh> self(this);
    const auto current = [&] { return self && m_host.isCurrentAccountBoundary(boundary); };
    m_host.setError(std::nullopt);
    m_host.emit();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> loads = loader(boundary);
        QCoro::Task<void> limited = withTimeout(std::move(loads), kTimeLimitMicros, m_host.timers(),
                                                QStringLiteral("Feed refresh time limit exceeded"));
        co_await std::move(limited);
    } catch (...) {
        failure = std::current_exception();
    }
    std::exception_ptr handlingFailure;
    if (!failure) {
        if (current()) {
            m_content.applyReportedContentVisibility();
            if (!m_host.error() || m_host.error()->isEmpty()) {
                m_host.setRemoteSynced(true);
            }
        }
    } else if (self) {
        try {
            QCoro::Task<void> handling = handleFailure(boundary, failure);
            co_await std::move(handling);
        } catch (...) {
            handlingFailure = std::current_exception();
        }
    }
    if (self) {
        if (const auto it = m_refreshes.constFind(surfaceKey); it != m_refreshes.cend() && it->done == done) {
            m_refreshes.remove(surfaceKey);
        }
        if (current()) {
            m_host.emit();
        }
    }
    if (handlingFailure) {
        done->fail(handlingFailure);
    } else {
        done->complete();
    }
}

QCoro::Task<void> FeedRefresh::handleFailure(AppAccountBoundary boundary, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        if (!m_host.isCurrentAccountBoundary(boundary)) {
            co_return;
        }
        if (m_host.isInvalidAuthFailure(error)) {
            // Awaited outside the handler below.
        } else {
            m_host.recordLegalAccessDenial(error);
            m_host.setError(error.toString());
            co_return;
        }
    } catch (...) {
        if (m_host.isCurrentAccountBoundary(boundary)) {
            m_host.setError(failureText(failure));
        }
        co_return;
    }
    QCoro::Task<void> expiry = m_host.expireAuthSession();
    co_await std::move(expiry);
}

QCoro::Task<void> FeedRefresh::refreshHomeFeed()
{
    SurfaceLoader loader = [this](AppAccountBoundary boundary) { return loadHome(boundary); };
    return refreshFeedSurface(QStringLiteral("home"), std::move(loader));
}

QCoro::Task<void> FeedRefresh::refreshCatalogFeed()
{
    SurfaceLoader loader = [this](AppAccountBoundary boundary) { return loadCatalog(boundary); };
    return refreshFeedSurface(QStringLiteral("catalog"), std::move(loader));
}

QCoro::Task<void> FeedRefresh::refreshShortFeed()
{
    const QString mode = m_content.shortFeedMode();
    SurfaceLoader loader = [this, mode](AppAccountBoundary boundary) { return loadShortFeed(boundary, mode); };
    return refreshFeedSurface(QStringLiteral("shorts:") + mode, std::move(loader));
}

QCoro::Task<void> FeedRefresh::loadHome(AppAccountBoundary boundary)
{
    QPointer<FeedRefresh> self(this);
    const auto current = [&] { return self && m_host.isCurrentAccountBoundary(boundary); };
    m_host.setHomeFeedLoading(true);
    m_host.emit();
    std::exception_ptr failure;
    try {
        std::vector<QCoro::Task<void>> loads;
        loads.push_back(m_content.loadFeed());
        loads.push_back(m_content.loadStories());
        loads.push_back(m_content.loadShorts());
        loads.push_back(m_content.loadHomeCompanionClips());
        loads.push_back(m_chat.loadLiveStreams());
        QCoro::Task<void> all = whenAll(std::move(loads));
        co_await std::move(all);
        if (current() && !m_content.feedLoadFailed()) {
            m_host.bumpHomeFeedRevision();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (current()) {
        m_host.setHomeFeedLoading(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> FeedRefresh::loadCatalog(AppAccountBoundary boundary)
{
    std::vector<QCoro::Task<void>> loads;
    loads.push_back(m_content.loadCatalogRecommendations(true));
    loads.push_back(loadVesksThenRecents(boundary));
    loads.push_back(m_chat.loadLiveStreams());
    QCoro::Task<void> all = whenAll(std::move(loads));
    co_await std::move(all);
}

QCoro::Task<void> FeedRefresh::loadVesksThenRecents(AppAccountBoundary boundary)
{
    QPointer<FeedRefresh> self(this);
    QCoro::Task<void> vesks = m_vesks.loadVesks();
    co_await std::move(vesks);
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        spawn(m_host.asyncRuntime(), m_vesks.loadCatalogRecentVeskDetails());
    }
}

QCoro::Task<void> FeedRefresh::loadShortFeed(AppAccountBoundary boundary, QString mode)
{
    Q_UNUSED(boundary);
    if (m_content.shortFeedMode() != mode) {
        co_return;
    }
    std::vector<QCoro::Task<void>> loads;
    loads.push_back(m_content.loadShorts());
    loads.push_back(m_chat.loadLiveStreams());
    QCoro::Task<void> all = whenAll(std::move(loads));
    co_await std::move(all);
}

QCoro::Task<void> FeedRefresh::refreshLiveCatalog()
{
    if (!m_host.isAuthenticated() || m_host.appLocked()) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    QPointer<FeedRefresh> self(this);
    QCoro::Task<void> load = m_chat.loadLiveStreams();
    co_await std::move(load);
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.emit();
    }
}

bool FeedRefresh::catalogFeedLoading() const
{
    const auto it = m_refreshes.constFind(QStringLiteral("catalog"));
    return it != m_refreshes.cend() && m_host.isCurrentAccountBoundary(it->boundary);
}

bool FeedRefresh::shortFeedLoading() const
{
    const std::optional<AppAccountBoundary> boundary = m_content.shortFeedLoadBoundary();
    return boundary && m_host.isCurrentAccountBoundary(*boundary);
}

bool FeedRefresh::catalogHasMore() const
{
    return !m_content.catalogNextCursors().isEmpty();
}

bool FeedRefresh::catalogHasMoreClips() const
{
    return m_content.catalogNextCursors().contains(QStringLiteral("shorts"));
}

} // namespace vesk
