#include "core/media/state/account_content_media_lease.h"

#include "core/media/playback/content_media_lease_state.h"
#include "core/media/playback/playback_lookups.h"
#include "core/state/app_state.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/parts/account_parts.h"
#include "core/util/errors.h"
#include "core/util/secure_bytes.h"

namespace vesk {

// This lease's waits on shared lookups; shared with its running waits.
struct AccountContentMediaLease::Joins {
    std::set<PlaybackLookupJoin*> joins;
};

namespace {

ContentMediaLease::Predicate boundaryCheck(AppState& state)
{
    const QPointer<AppState> held(&state);
    const AppAccountBoundary boundary = state.captureAccountBoundary();
    return [held, boundary] { return held && held->isCurrentAccountBoundary(boundary); };
}

} // namespace

namespace {

// Once only; the last waiter to leave before the answer cancels the lookup.
void leave(std::set<PlaybackLookupJoin*>& owner, PlaybackLookupJoin& join)
{
    if (join.released) {
        return;
    }
    join.released = true;
    owner.erase(&join);
    const std::shared_ptr<PlaybackLookup> lookup = join.lookup;
    lookup->joins.erase(&join);
    if (!lookup->settled && lookup->joins.empty()) {
        lookup->lease->close();
    }
}

QCoro::Task<void> runLookup(std::shared_ptr<PlaybackLookup> lookup, QPointer<AppState> state, QString key)
{
    std::exception_ptr failure;
    QUrl source;
    try {
        QCoro::Task<QUrl> running = lookup->lease->playbackSource(QUrl(key));
        source = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    lookup->settled = true;
    if (state) {
        state->accountParts().playbackLookups().remove(key, lookup);
    }
    lookup->lease->close();
    if (failure) {
        lookup->future.fail(failure);
    } else {
        lookup->future.complete(source);
    }
}

} // namespace

AccountContentMediaLease::AccountContentMediaLease(AppState& state, AccountOptions options)
    : ContentMediaLease(ContentMediaLeaseServices(state.accountParts().mediaLeases().services()),
                        Options{boundaryCheck(state), false, {}, std::move(options.foregroundPlayback)})
    , m_state(&state)
    , m_coalesce(options.coalescePlaybackLookups)
    , m_onInvalidated(std::move(options.onInvalidated))
    , m_joins(std::make_shared<Joins>())
{
    m_listener = QObject::connect(&state, &AppState::changed, &state, [this] { followState(); });
}

AccountContentMediaLease::AccountContentMediaLease(AppState& state) : AccountContentMediaLease(state, AccountOptions())
{
}

AccountContentMediaLease::~AccountContentMediaLease()
{
    stopListening();
}

void AccountContentMediaLease::stopListening()
{
    if (!m_listenerRemoved) {
        m_listenerRemoved = true;
        QObject::disconnect(m_listener);
    }
}

void AccountContentMediaLease::followState()
{
    if (!isClosed() && isCurrent()) {
        return;
    }
    const bool wasOpen = !isClosed();
    const std::function<void()> invalidated = m_onInvalidated;
    close();
    // Last: the owner may drop the lease from here.
    if (wasOpen && invalidated) {
        invalidated();
    }
}

int AccountContentMediaLease::playbackJoinCount() const
{
    return int(m_joins->joins.size());
}

QCoro::Task<QUrl> AccountContentMediaLease::playbackSource(QUrl uri)
{
    if (!m_coalesce) {
        QCoro::Task<QUrl> own = ContentMediaLease::playbackSource(std::move(uri));
        co_return co_await std::move(own);
    }
    if (!isCurrent() || !m_state) {
        throw mediaAccountChanged();
    }
    AppState& state = *m_state;
    PlaybackLookups& lookups = state.accountParts().playbackLookups();
    const QString key = uri.toString(QUrl::FullyEncoded);
    std::shared_ptr<PlaybackLookup> lookup = lookups.find(key);
    if (!lookup || lookup->lease->isClosed() || !lookup->lease->isCurrent()) {
        lookup = std::make_shared<PlaybackLookup>();
        lookup->lease = std::make_shared<AccountContentMediaLease>(state, AccountOptions{false});
        lookups.insert(key, lookup);
        [[maybe_unused]] QCoro::Task<void> running = runLookup(lookup, QPointer<AppState>(&state), key);
    }
    auto join = std::make_shared<PlaybackLookupJoin>();
    join->lookup = lookup;
    const std::shared_ptr<Joins> joins = m_joins;
    joins->joins.insert(join.get());
    lookup->joins.insert(join.get());
    const Predicate current = currentCheck();
    std::exception_ptr failure;
    QUrl source;
    try {
        QCoro::Task<QUrl> waiting = lookup->future.wait();
        source = co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool releasedMeanwhile = join->released;
    leave(joins->joins, *join);
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (!current() || releasedMeanwhile) {
        throw mediaAccountChanged();
    }
    co_return source;
}

QCoro::Task<QByteArray> AccountContentMediaLease::imageBytes(QUrl uri)
{
    if (!FeedImages::isScopedFeedImage(uri)) {
        QCoro::Task<QByteArray> plain = ContentMediaLease::imageBytes(std::move(uri));
        co_return co_await std::move(plain);
    }
    if (!isCurrent() || !m_state) {
        throw mediaAccountChanged();
    }
    const Predicate current = currentCheck();
    QCoro::Task<QByteArray> reading = m_state->accountParts().feedImages().readScopedFeedImage(uri, this);
    QByteArray bytes = co_await std::move(reading);
    if (!current()) {
        wipeBytes(bytes);
        throw mediaAccountChanged();
    }
    co_return bytes;
}

void AccountContentMediaLease::close()
{
    if (isClosed()) {
        return;
    }
    if (m_state) {
        m_state->accountParts().feedImages().releaseScopedFeedImages(this);
    }
    const std::set<PlaybackLookupJoin*> joins = m_joins->joins;
    for (PlaybackLookupJoin* join : joins) {
        leave(m_joins->joins, *join);
    }
    stopListening();
    ContentMediaLease::close();
}

} // namespace vesk
