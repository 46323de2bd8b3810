#include "core/api/catalog/catalog_search_page.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/with_timeout.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

constexpr qint64 kTailDeadlineMicros = 15'000'000;

const QStringList& catalogScopes()
{
    static const QStringList scopes{QStringLiteral("posts"), QStringLiteral("shorts"), QStringLiteral("channels")};
    return scopes;
}

} // namespace

void ContentPart::resetCatalogPagination()
{
    ++m_catalogPaginationGeneration;
    m_catalogCursors.clear();
    m_catalogLoadingMore = false;
    m_catalogMoreFailed = false;
}

QCoro::Task<void> ContentPart::loadCatalogRecommendations(bool reportFailures)
{
    if (!m_host.isAuthenticated()) {
        m_catalogPosts.clear();
        m_clips.catalogShorts.clear();
        resetCatalogPagination();
        co_return;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    auto firstPage = [](TolvaneApi& api) { return api.getJson(QStringLiteral("/social/discover/?scope=media&limit=48")); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, firstPage);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale()) {
        co_return;
    }
    if (answer.failed()) {
        if (!reportFailures) {
            co_return;
        }
        try {
            answer.rethrowFailure();
        } catch (const TolvaneApiException& error) {
            if (m_host.isInvalidAuthFailure(error)) {
                throw;
            }
        } catch (...) {
        }
        m_host.setError(failureText(answer.error()));
        co_return;
    }
    resetCatalogPagination();
    applyCatalogPage(answer.get(), false);
    ++m_catalogRevision;
    m_host.emit();
}

void ContentPart::applyCatalogPage(const JsonObject& page, bool append)
{
    const JsonObject results = state::map(page.value(u"results"));
    const QList<VeskItem> known = m_vesks.knownVesks();

    QSet<QString> seenPosts;
    QList<PostItem> posts;
    if (append) {
        posts = m_catalogPosts.items();
        for (const PostItem& post : posts) {
            seenPosts.insert(post.id());
        }
    }
    for (const JsonObject& item : state::list(results.value(u"posts"))) {
        if (!isPublicContentPayload(item)) {
            continue;
        }
        PostItem post =
            postFromPayload(withRecommendationEnvelope(item, page, QStringLiteral("catalog")), nullptr, known);
        if (isRecommendablePost(post) && !seenPosts.contains(post.id())) {
            seenPosts.insert(post.id());
            posts.append(std::move(post));
        }
    }
    m_catalogPosts = mergeRankedPostLists(posts);

    QSet<QString> seenClips;
    QList<ShortItem> clips;
    if (append) {
        clips = m_clips.catalogShorts.items();
        for (const ShortItem& clip : clips) {
            seenClips.insert(clip.publicationKey());
        }
    }
    for (const JsonObject& item : state::list(results.value(u"shorts"))) {
        if (!isPublicContentPayload(item)) {
            continue;
        }
        ShortItem clip =
            shortFromPayload(withRecommendationEnvelope(item, page, QStringLiteral("catalog")), nullptr, known);
        if (isRecommendableShort(clip) && !seenClips.contains(clip.publicationKey())) {
            seenClips.insert(clip.publicationKey());
            clips.append(std::move(clip));
        }
    }
    m_clips.catalogShorts = mergeShortLists(clips);

    // A scope whose cursor is missing or (on a tail) came back unchanged has
    // no further page.
    const JsonObject next = state::map(page.value(u"next_cursors"));
    QMap<QString, QString> cursors;
    for (const QString& scopeName : catalogScopes()) {
        const JsonValue& cursor = next.value(scopeName);
        if (!cursor.isString()) {
            continue;
        }
        if (append && m_catalogCursors.value(scopeName) == cursor.toString()) {
            continue;
        }
        cursors.insert(scopeName, cursor.toString());
    }
    m_catalogCursors = cursors;
}

QCoro::Task<void> ContentPart::loadMoreCatalog()
{
    const bool refreshing = m_catalogRefreshRunning && m_catalogRefreshRunning();
    if (!m_host.isAuthenticated() || m_host.appLocked() || m_catalogCursors.isEmpty() || m_catalogLoadingMore
        || refreshing || m_host.updateRequired() || m_host.backendBindingBlocked()) {
        co_return;
    }
    const qint64 generation = m_catalogPaginationGeneration;
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    m_catalogLoadingMore = true;
    m_catalogMoreFailed = false;
    m_host.emit();

    QString path = QStringLiteral("/social/discover/?scope=media&limit=12&catalog_tail=1");
    for (const QString& scopeName : catalogScopes()) {
        const auto cursor = m_catalogCursors.constFind(scopeName);
        if (cursor != m_catalogCursors.constEnd()) {
            path += u'&' + scopeName + QStringLiteral("_cursor=") + queryValue(*cursor);
        }
    }
    TimerSource& timers = m_host.timers();
    auto tail = [&timers, &path](TolvaneApi& api) {
        QCoro::Task<JsonObject> request = api.getJson(path);
        return withTimeout(std::move(request), kTailDeadlineMicros, timers);
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, tail);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale() || generation != m_catalogPaginationGeneration) {
        co_return;
    }
    if (answer.failed() || !answer.get().value(u"next_cursors").isObject()) {
        m_catalogMoreFailed = true;
    } else {
        applyCatalogPage(answer.get(), true);
        applyReportedContentVisibility();
    }
    m_catalogLoadingMore = false;
    m_host.emit();
}

QCoro::Task<CatalogSearchPage> ContentPart::searchCatalogPage(QString query, QString scope,
                                                              std::optional<QString> cursor)
{
    if (!catalogSearchScopes().contains(scope)) {
        throw FormatError(QStringLiteral("Unknown search scope"));
    }
    if (!m_host.isAuthenticated()) {
        throw TolvaneApiException(401, QStringLiteral("authentication_required"));
    }
    QString path = QStringLiteral("/social/catalog-search/?scope=") + queryValue(scope) + QStringLiteral("&q=")
        + queryValue(query.trimmed()) + QStringLiteral("&limit=20");
    if (cursor) {
        path += QStringLiteral("&cursor=") + queryValue(*cursor);
    }
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    QCoro::Task<JsonObject> request = api->getJson(std::move(path));
    const JsonObject answer = co_await std::move(request);
    co_return CatalogSearchPage::fromJson(scope, answer);
}

} // namespace vesk
