#include "core/state/feeds/feed_refresh.h"

#include "core/api/tolvane_api_exception.h"
#include "core/state/failure_text.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_content.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/next_turn.h"
#include "core/util/async/spawn.h"
#include "core/util/async/when_all.h"
#include "core/util/async/with_timeout.h"
#include "core/util/async/completed_task.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

namespace vesk {

namespace {

} // namespace

FeedRefresh::FeedRefresh(StateHost& host, AppStateContent& content, AppStateChat& chat, AppStateVesks& vesks, QObject* parent)
    : QObject(parent), m_host(host), m_content(content), m_chat(chat), m_vesks(vesks)
{
}

FeedRefresh::~FeedRefresh() = default;

QCoro::Task<void> FeedRefresh::refreshFeedSurface(QString surfaceKey, SurfaceLoader loader)
{
    if (m_host.updateRequired() || m_host.backendBindingBlocked() || m_host.isDisposed()) {
        return completedTask();
    }
    if (m_flights.contains(surfaceKey) && !m_host.isCurrentAccountBoundary(m_refreshes.value(surfaceKey).boundary)) {
        // Another account's refresh ends quietly by itself; this one starts anew.
        m_flights.forget(surfaceKey);
    }
    if (!m_flights.contains(surfaceKey)) {
        m_refreshes.insert(surfaceKey, {m_host.captureAccountBoundary(), ++m_nextSerial});
    }
    const SurfaceRefresh refresh = m_refreshes.value(surfaceKey);
    auto body = [this, surfaceKey, loader, refresh] {
        return runSurface(surfaceKey, loader, refresh.boundary, refresh.serial);
    };
    return m_flights.run(surfaceKey, std::move(body));
}

QCoro::Task<void> FeedRefresh::runSurface(QString surfaceKey, SurfaceLoader loader, AppAccountBoundary boundary,
                                          quint64 serial)
{
    QPointer<FeedRefresh> self(this);
    // Started on the next turn, so a second call made right after the first
    // shares it. The turn is the application's: it comes even when this part
    // is gone by then, and the callers are answered.
    auto turn = std::make_shared<OneShot<void>>();
    postNextTurn(QCoreApplication::instance(), [turn] { turn->complete(); });
    QCoro::Task<void> nextTurn = turn->wait();
    co_await std::move(nextTurn);
    if (!self) {
        co_return;
    }
    const AccountScope scope(m_host, this, boundary);
    if (!scope.holds()) {
        co_return;
    }
    m_host.setError(std::nullopt);
    m_host.emit();
    QCoro::Task<void> loads = loader(boundary);
    QCoro::Task<AccountAnswer<void>> limited = settle(
        scope, withTimeout(std::move(loads), kTimeLimitMicros, m_host.timers(),
                           QStringLiteral("Feed refresh time limit exceeded")));
    const AccountAnswer<void> loaded = co_await std::move(limited);
    if (!self) {
        co_return;
    }
    std::exception_ptr handlingFailure;
    if (loaded.failed()) {
        try {
            QCoro::Task<void> handling = handleFailure(boundary, loaded.error());
            co_await std::move(handling);
        } catch (...) {
            handlingFailure = std::current_exception();
        }
    } else if (!loaded.isStale()) {
        m_content.applyReportedContentVisibility();
        if (!m_host.error() || m_host.error()->isEmpty()) {
            m_host.setRemoteSynced(true);
        }
    }
    if (self) {
        // No longer loading when the last notification goes out.
        if (m_refreshes.value(surfaceKey).serial == serial) {
            m_flights.forget(surfaceKey);
            m_refreshes.remove(surfaceKey);
        }
        if (scope.holds()) {
            m_host.emit();
        }
    }
    if (handlingFailure) {
        std::rethrow_exception(handlingFailure);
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
    const AccountScope scope(m_host, this, boundary);
    m_host.setHomeFeedLoading(true);
    m_host.emit();
    std::vector<QCoro::Task<void>> loads;
    loads.push_back(m_content.loadFeed());
    loads.push_back(m_content.loadStories());
    loads.push_back(m_content.loadShorts());
    loads.push_back(m_content.loadHomeCompanionClips());
    loads.push_back(m_chat.loadLiveStreams());
    QCoro::Task<AccountAnswer<void>> all = settle(scope, whenAll(std::move(loads)));
    const AccountAnswer<void> loaded = co_await std::move(all);
    if (loaded.isStale()) {
        co_return;
    }
    if (!loaded.failed() && !m_content.feedLoadFailed()) {
        m_host.bumpHomeFeedRevision();
    }
    m_host.setHomeFeedLoading(false);
    loaded.rethrowFailure();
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
    const AccountScope scope(m_host, this, boundary);
    QCoro::Task<AccountAnswer<void>> vesks = settle(scope, m_vesks.loadVesks());
    const AccountAnswer<void> loaded = co_await std::move(vesks);
    if (loaded.isStale()) {
        co_return;
    }
    loaded.rethrowFailure();
    spawn(m_host.asyncRuntime(), m_vesks.loadCatalogRecentVeskDetails());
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
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    QCoro::Task<AccountAnswer<void>> load = settle(scope, m_chat.loadLiveStreams());
    const AccountAnswer<void> loaded = co_await std::move(load);
    if (loaded.isStale()) {
        co_return;
    }
    loaded.rethrowFailure();
    m_host.emit();
}

bool FeedRefresh::catalogFeedLoading() const
{
    const QString key = QStringLiteral("catalog");
    return m_flights.contains(key) && m_host.isCurrentAccountBoundary(m_refreshes.value(key).boundary);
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
