#include "core/media/state/feed_image_warmup.h"

#include "core/api/tolvane_api.h"
#include "core/media/app_media_url.h"
#include "core/media/cache/media_runtime.h"
#include "core/media/content_media_routes.h"
#include "core/media/media_host_settings.h"
#include "core/media/media_url_trust.h"
#include "core/models/post_item.h"
#include "core/state/app_state.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/state/parts/account_parts.h"
#include "core/util/async/frame_clock.h"
#include "core/util/clock.h"

namespace vesk {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QString feedLeadImage(const PostItem& post, bool includeMature)
{
    if (post.isLocked() || (post.matureContent() && !includeMature)) {
        return {};
    }
    const auto& items = post.mediaItems();
    for (const PostMediaItem& item : items) {
        const bool video = item.mediaType() == u"video" || !blank(item.videoUrl());
        const QString& url = video ? item.posterUrl() : item.imageUrl();
        if (!blank(url)) {
            return url;
        }
    }
    if (!items.empty()) {
        return {};
    }
    for (const QString& url : post.mediaUrls()) {
        if (!blank(url)) {
            return url;
        }
    }
    return blank(post.mediaUrl()) ? QString() : post.mediaUrl();
}

QCoro::Task<void> warmFeedImage(AppState& stateRef, QString url, std::optional<FeedImageDecodeContext> decodeContext)
{
    QPointer<AppState> state(&stateRef);
    const QUrl uri(url.trimmed(), QUrl::StrictMode);
    if (!uri.isValid() || uri.isEmpty() || state->appLocked()) {
        co_return;
    }
    try {
        if (FeedImages::isScopedFeedImage(uri)) {
            QCoro::Task<void> loading = state->accountParts().feedImages().prefetchScopedFeedImage(
                QUrl(imageRenditionSource(uri.toString(QUrl::FullyEncoded))));
            co_await std::move(loading);
            co_return;
        }
        if (!isTrustedRemoteMediaUri(uri)) {
            co_return;
        }
        MediaRuntime* media = state->mediaCaches().mediaRuntime();
        if (!media) {
            co_return;
        }
        QPointer<AppMediaCache> cache(&media->mediaCache());
        QCoro::Task<std::optional<QString>> fetching = cache->fileForUrl(url, true);
        const std::optional<QString> file = co_await std::move(fetching);
        if (file && decodeContext && decodeContext->owner && decodeContext->decode) {
            QCoro::Task<void> decoding = decodeContext->decode(url, *file);
            co_await std::move(decoding);
        }
    } catch (...) {
        // A warm-up is a hint: the view loads the image itself when it fails.
    }
}

FeedImageLookahead::FeedImageLookahead(SourceOf sourceOf, Predicate enabled, Predicate lookingBack, FrameClock& frames,
                                       Warm warm)
    : m_sourceOf(std::move(sourceOf))
    , m_enabled(std::move(enabled))
    , m_lookingBack(std::move(lookingBack))
    , m_frames(frames)
    , m_warm(warm ? std::move(warm) : Warm([](AppState& state, QString url) { return warmFeedImage(state, std::move(url)); }))
{
}

FeedImageLookahead::~FeedImageLookahead()
{
    *m_alive = false;
}

bool FeedImageLookahead::gateOpen(const AppState& state) const
{
    return m_enabled && m_enabled() && !state.token().value_or(QString()).isEmpty() && !state.appLocked();
}

void FeedImageLookahead::refreshAccount(AppState& state)
{
    if (m_state == &state && m_account && state.isCurrentAccountBoundary(*m_account)) {
        return;
    }
    m_recent.clear();
    m_inFlight.clear();
    m_queue.clear();
    m_primed.clear();
    m_state = &state;
    m_account = state.captureAccountBoundary();
}

bool FeedImageLookahead::accountCurrent() const
{
    return m_state && m_account && m_state->isCurrentAccountBoundary(*m_account);
}

QStringList FeedImageLookahead::sourcesOf(const AppState& state, const QList<FeedRowEntry>& rows) const
{
    QStringList sources;
    const QString base = state.api()->baseUrl();
    for (const FeedRowEntry& row : rows) {
        const QString source = m_sourceOf ? m_sourceOf(row) : QString();
        if (blank(source)) {
            continue;
        }
        const QString resolved = resolveAppMediaUrl(source, base, MediaHostSettings::active());
        if (!resolved.isEmpty() && !sources.contains(resolved)) {
            sources.append(resolved);
        }
    }
    return sources;
}

void FeedImageLookahead::rowBuilt(AppState& state, const FeedRows& rows, int index)
{
    if (!gateOpen(state)) {
        return;
    }
    refreshAccount(state);
    if (m_passScheduled && m_pendingRows && m_pendingRows->revision == rows.revision) {
        m_firstBuilt = std::min(m_firstBuilt, index);
        m_lastBuilt = std::max(m_lastBuilt, index);
    } else {
        m_pendingRows = rows;
        m_firstBuilt = index;
        m_lastBuilt = index;
    }
    m_passAccount = m_account;
    if (!m_passScheduled) {
        m_passScheduled = true;
        m_frames.afterNextFrame(&m_context, [this] { pass(); });
    }
}

void FeedImageLookahead::pass()
{
    m_passScheduled = false;
    std::optional<FeedRows> rows = std::move(m_pendingRows);
    m_pendingRows.reset();
    if (!rows || !m_state || !gateOpen(*m_state) || !m_passAccount
        || !m_state->isCurrentAccountBoundary(*m_passAccount)) {
        return;
    }
    QList<FeedRowEntry> window;
    const qsizetype count = rows->entries.size();
    if (m_lookingBack && m_lookingBack()) {
        for (int i = m_firstBuilt - 1; i >= 0 && i >= m_firstBuilt - kLookaheadRows; --i) {
            if (i < count) {
                window.append(rows->entries.at(i));
            }
        }
    } else {
        for (int i = m_lastBuilt + 1; i <= m_lastBuilt + kLookaheadRows && i < count; ++i) {
            if (i >= 0) {
                window.append(rows->entries.at(i));
            }
        }
    }
    const qint64 now = m_state->clock().monotonicMicros();
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        it = now - it.value() >= kRecentMicros ? m_recent.erase(it) : std::next(it);
    }
    QStringList next;
    for (const QString& source : std::as_const(m_queue)) {
        if (m_primed.contains(source)) {
            next.append(source);
        }
    }
    int added = 0;
    for (const QString& source : sourcesOf(*m_state, window)) {
        if (added >= kNewPerPass) {
            break;
        }
        if (!m_recent.contains(source) && !next.contains(source)) {
            next.append(source);
            ++added;
        }
    }
    m_queue = next;
    drain();
}

void FeedImageLookahead::prime(AppState& state, const FeedRows& rows)
{
    if (!gateOpen(state)) {
        return;
    }
    refreshAccount(state);
    QStringList head = sourcesOf(state, rows.entries.mid(0, kPrimeRows));
    if (head.size() > kPrimeSources) {
        head = head.mid(0, kPrimeSources);
    }
    if (head == m_primed) {
        return;
    }
    m_primed = head;
    m_queue.clear();
    for (const QString& source : std::as_const(head)) {
        if (!m_recent.contains(source)) {
            m_queue.append(source);
        }
    }
    drain();
}

void FeedImageLookahead::drain()
{
    if (!m_state || !gateOpen(*m_state) || !accountCurrent()) {
        return;
    }
    while (m_inFlight.isEmpty() && !m_queue.isEmpty()) {
        const QString source = m_queue.takeFirst();
        m_inFlight.append(source);
        m_recent.insert(source, m_state->clock().monotonicMicros());
        auto run = [](FeedImageLookahead* self, std::shared_ptr<bool> alive, QCoro::Task<void> warming,
                      QString source) -> QCoro::Task<void> {
            try {
                co_await std::move(warming);
            } catch (...) {
                // Warm-ups never fail; a replacement in a test might.
            }
            if (!*alive || !self->accountCurrent()) {
                co_return;
            }
            self->m_inFlight.removeAll(source);
            self->drain();
        };
        QCoro::Task<void> warming = m_warm(*m_state, source);
        QCoro::Task<void> running = run(this, m_alive, std::move(warming), source);
        Q_UNUSED(running);
    }
}

} // namespace vesk
