#include "core/api/json_text_form.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/vesk_admin_items.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"

#include <QSet>

#include <vector>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

const QString kLocalPrefix = QStringLiteral("local-");

bool hasVeskId(const VeskItem* vesk, const QString& veskId)
{
    return vesk && vesk->id() == veskId;
}

// An integer as is, another number rounded, a whole-number text parsed,
// anything else 0.
qint64 statCounter(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? qint64(std::llround(number)) : 0;
    }
    if (value.isString()) {
        bool whole = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&whole);
        return whole ? parsed : 0;
    }
    return 0;
}

[[noreturn]] void throwStale()
{
    throw TolvaneApiException(0, QStringLiteral("stale_auth_context"));
}

} // namespace

bool ContentPart::veskTimelineHasMore(const QString& veskId) const
{
    const QString id = veskId.trimmed();
    if (id.isEmpty() || id.startsWith(kLocalPrefix)) {
        return false;
    }
    return m_timelineHasMore.value(id, false);
}

bool ContentPart::veskTimelineLoaded(const QString& veskId) const
{
    return m_timelineHasMore.contains(veskId.trimmed());
}

std::optional<qint64> ContentPart::veskTimelinePublicationCount(const QString& veskId) const
{
    const auto found = m_timelineCounts.constFind(veskId.trimmed());
    return found == m_timelineCounts.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

void ContentPart::resetVeskTimelines()
{
    m_timelineNextOffsets.clear();
    m_timelineNextCursors.clear();
    m_timelineGenerations.clear();
    m_timelineHasMore.clear();
    m_timelineCounts.clear();
    m_timelineFlights.clear();
    m_timelineFlightAccounts.clear();
}

QCoro::Task<VeskTimelinePage> ContentPart::loadVeskTimelinePage(VeskItem vesk, QString anchorId, QString anchorType,
                                                                int limit, std::optional<qint64> offset)
{
    const QString veskId = vesk.id().trimmed();
    const bool anchored = !anchorType.isEmpty() && !anchorId.isEmpty();
    const qint64 storedOffset = m_timelineNextOffsets.value(veskId, 0);
    const qint64 position = std::max<qint64>(anchored ? 0 : offset.value_or(storedOffset), 0);
    const bool continues = offset.value_or(-1) != 0 && anchorType.isEmpty() && storedOffset == position;
    const QString cursor = continues ? m_timelineNextCursors.value(veskId) : QString();
    const int clamped = std::clamp(limit, 1, 100);
    const QString key = QStringList{veskId, QString::number(position), cursor, QString::number(clamped), anchorType,
                                    anchorId}
                            .join(u':');

    const qint64 stored = m_timelineGenerations.value(veskId, 0);
    if (m_timelineFlights.contains(key)) {
        const TimelineFlight flight = m_timelineFlightAccounts.value(key);
        if (m_host.isCurrentAccountBoundary(flight.boundary) && flight.generation == stored) {
            auto unused = [] { return QCoro::Task<VeskTimelinePage>(); };
            return m_timelineFlights.run(key, unused);
        }
        m_timelineFlights.forget(key);
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 generation = stored + (position == 0 && cursor.isEmpty() ? 1 : 0);
    m_timelineGenerations.insert(veskId, generation);
    m_timelineFlightAccounts.insert(key, TimelineFlight{boundary, generation});
    auto start = [this, vesk, anchorId, anchorType, boundary, cursor, generation, clamped, position] {
        return loadVeskTimelinePageOnce(vesk, anchorId, anchorType, boundary, cursor, generation, clamped, position);
    };
    return m_timelineFlights.run(key, start);
}

QCoro::Task<VeskTimelinePage> ContentPart::loadVeskTimelinePageOnce(VeskItem vesk, QString anchorId,
                                                                    QString anchorType, AppAccountBoundary boundary,
                                                                    QString cursor, qint64 generation, int limit,
                                                                    qint64 offset)
{
    const QString veskId = vesk.id().trimmed();
    if (veskId.isEmpty() || veskId.startsWith(kLocalPrefix)) {
        co_return VeskTimelinePage();
    }
    limit = std::clamp(limit, 1, 100);
    QString position;
    if (!anchorType.isEmpty() && !anchorId.isEmpty()) {
        position = QStringLiteral("anchor_type=") + queryValue(anchorType) + QStringLiteral("&anchor_id=")
            + queryValue(anchorId);
    } else if (!cursor.isEmpty()) {
        position = QStringLiteral("cursor=") + queryValue(cursor);
    } else {
        position = QStringLiteral("offset=") + QString::number(offset);
    }
    const std::optional<QString> path = segmentPath(
        QStringLiteral("/social/vesks/"), veskId,
        QStringLiteral("timeline/?limit=") + QString::number(limit) + u'&' + position);
    if (!path) {
        co_return VeskTimelinePage();
    }
    const AccountScope scope(m_host, this, boundary);
    auto page = [&path](TolvaneApi& api) { return api.getJson(*path); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, page);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale()) {
        throwStale();
    }
    answer.rethrowFailure();
    if (m_timelineGenerations.value(veskId, 0) != generation) {
        throwStale();
    }
    co_return applyTimelinePage(veskId, vesk, answer.get(), cursor, offset);
}

VeskTimelinePage ContentPart::applyTimelinePage(const QString& veskId, const VeskItem& vesk, const JsonObject& answer,
                                                const QString& cursor, qint64 offset)
{
    const QList<VeskItem> known = m_vesks.knownVesks();
    const QList<JsonObject> results = state::list(answer.value(u"results"));
    VeskTimelinePage page;
    QSet<QString> keys;
    QList<PostItem> posts;
    QList<ShortItem> clips;
    QList<CreatorChannelPostItem> channelPosts;
    const auto addKey = [&](const QString& key) {
        if (!keys.contains(key)) {
            keys.insert(key);
            page.keys.append(key);
        }
    };
    for (const JsonObject& item : results) {
        const QString type = jsonTextForm(item.value(u"type")).trimmed().toLower();
        const JsonObject content = state::map(item.value(u"content"));
        if (content.isEmpty()) {
            continue;
        }
        if (type == u"post") {
            PostItem post = postFromPayload(content, &vesk, known);
            if (!post.id().isEmpty()) {
                addKey(QStringLiteral("post:") + post.id());
                posts.append(std::move(post));
            }
        } else if (type == u"short") {
            ShortItem clip = shortFromPayload(content, &vesk, known);
            if (!clip.id().isEmpty()) {
                addKey(QStringLiteral("short:") + clip.id());
                clips.append(std::move(clip));
            }
        } else if (type == u"channel_post") {
            CreatorChannelPostItem post = CreatorChannelPostItem::fromJson(content);
            if (!post.id().isEmpty()) {
                if (!post.vesk()) {
                    post = post.withVesk(vesk);
                }
                addKey(QStringLiteral("channel_post:") + post.id());
                channelPosts.append(std::move(post));
            }
        }
    }

    const qint64 count = results.size();
    const bool sentCursor = !cursor.isEmpty();
    const qint64 pageOffset = sentCursor ? offset : state::asInt(answer.value(u"offset"), offset);
    const qint64 nextOffset = sentCursor ? offset + count : state::asInt(answer.value(u"next_offset"), pageOffset + count);
    const QString nextCursor = answer.contains(u"next_cursor") ? jsonTextForm(answer.value(u"next_cursor")) : QString();
    const qint64 total = state::asInt(answer.value(u"total_count"), nextOffset);
    bool hasMore = false;
    if (answer.contains(u"has_more") ? answer.value(u"has_more").toBool(false) : nextOffset < total) {
        hasMore = nextCursor.isEmpty() ? count > 0 && offset < nextOffset : nextCursor != cursor;
    }

    // A first page replaces what the lists held of this vesk.
    const bool firstPage = pageOffset == 0 && !sentCursor;
    QList<PostItem> heldPosts = m_posts.items();
    QList<PostItem> heldVeskPosts = m_veskPosts.items();
    QList<ShortItem> heldClips = m_clips.veskShorts.items();
    QList<CreatorChannelPostItem> heldChannelPosts = m_channelPosts.items();
    if (firstPage) {
        const auto ofVesk = [&veskId](const auto& record) { return hasVeskId(record.vesk(), veskId); };
        heldPosts.removeIf(ofVesk);
        heldVeskPosts.removeIf(ofVesk);
        heldClips.removeIf(ofVesk);
        heldChannelPosts.removeIf(ofVesk);
        m_clips.rememberedShorts.removeIf(ofVesk);
    }
    m_posts = mergePostLists(posts + heldPosts);
    m_veskPosts = mergePostLists(posts + heldVeskPosts);
    m_clips.veskShorts = mergeShortLists(clips + heldClips);
    QList<CreatorChannelPostItem> mergedChannelPosts = channelPosts + heldChannelPosts;
    if (!firstPage) {
        QSet<QString> seen;
        mergedChannelPosts.removeIf([&seen](const CreatorChannelPostItem& post) {
            if (seen.contains(post.id())) {
                return true;
            }
            seen.insert(post.id());
            return false;
        });
    }
    m_channelPosts = mergedChannelPosts;
    rememberShortPublications(clips);

    // A window away from the stored position leaves the paging as it was.
    if (pageOffset != 0 && pageOffset != m_timelineNextOffsets.value(veskId, 0)) {
        m_host.emit();
        return VeskTimelinePage{page.keys, hasMore};
    }
    m_timelineNextOffsets.insert(veskId, nextOffset);
    m_timelineNextCursors.insert(veskId, nextCursor);
    m_timelineHasMore.insert(veskId, hasMore);
    if (answer.contains(u"total_count") || !hasMore) {
        m_timelineCounts.insert(veskId, total);
    }
    m_host.emit();
    page.hasMore = hasMore;
    return page;
}

QCoro::Task<void> ContentPart::loadVeskStats(VeskItem vesk)
{
    const QString veskId = vesk.id().trimmed();
    if (veskId.isEmpty() || !m_host.isAuthenticated()) {
        co_return;
    }
    const std::optional<QString> path = segmentPath(QStringLiteral("/vesks/"), veskId, QStringLiteral("stats/"));
    if (!path) {
        co_return;
    }
    // The plain client, but an answer for another account is dropped.
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    QCoro::Task<JsonObject> request = api->getJson(*path);
    QCoro::Task<AccountAnswer<JsonObject>> settling = settle(scope, std::move(request));
    const AccountAnswer<JsonObject> answer = co_await std::move(settling);
    if (answer.isStale() || answer.failed()) {
        co_return;
    }
    QHash<QString, qint64> counters;
    const JsonObject stats = state::map(answer.get().value(u"stats"));
    for (const JsonObject::Entry& entry : stats) {
        counters.insert(entry.key, statCounter(entry.value));
    }
    m_veskStats.insert(veskId, counters);
    m_host.emit();
}

QCoro::Task<QList<PostItem>> ContentPart::loadSimilarPosts(QString postId)
{
    if (!m_host.isAuthenticated() || postId.trimmed().isEmpty() || postId.startsWith(kLocalPrefix)) {
        co_return QList<PostItem>();
    }
    const std::optional<QString> path =
        segmentPath(QStringLiteral("/social/posts/"), postId, QStringLiteral("similar/?limit=8"));
    if (!path) {
        co_return QList<PostItem>();
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    QCoro::Task<JsonObject> request = api->getJson(*path);
    QCoro::Task<AccountAnswer<JsonObject>> settling = settle(scope, std::move(request));
    const AccountAnswer<JsonObject> answer = co_await std::move(settling);
    if (answer.isStale()) {
        co_return QList<PostItem>();
    }
    if (answer.failed()) {
        m_host.setError(failureText(answer.error()));
        co_return QList<PostItem>();
    }
    QList<PostItem> posts;
    for (const JsonObject& item : firstPresentList(answer.get(), {u"results", u"items"})) {
        PostItem post = PostItem::fromJson(item);
        if (!post.id().isEmpty()) {
            posts.append(std::move(post));
        }
    }
    co_return posts;
}

QCoro::Task<void> ContentPart::updatePostReadingProgress(QString postId, int percent)
{
    if (!m_host.isAuthenticated() || postId.startsWith(kLocalPrefix)) {
        co_return;
    }
    const std::optional<QString> path =
        segmentPath(QStringLiteral("/social/posts/"), postId, QStringLiteral("reading-progress/"));
    if (!path) {
        co_return;
    }
    JsonObject body;
    body.insert(QStringLiteral("progress_percent"), JsonValue(qint64(std::clamp(percent, 0, 100))));
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    try {
        QCoro::Task<JsonObject> request = api->patchJson(*path, body);
        co_await std::move(request);
    } catch (...) {
        // Progress is a hint to the service; a lost update costs nothing.
    }
}

QCoro::Task<VeskReadingState> ContentPart::loadVeskReadingState(VeskItem vesk)
{
    return readingStateCall(vesk.id(), std::nullopt);
}

QCoro::Task<VeskReadingState> ContentPart::updateVeskReadingState(VeskItem vesk, QStringList readKeys,
                                                                  QString resumeId, QString resumeType)
{
    constexpr qsizetype kMaxReadKeys = 64;
    std::vector<JsonValue> keys;
    for (const QString& key : readKeys) {
        const qsizetype colon = key.indexOf(u':');
        if (colon <= 0 || colon == key.size() - 1) {
            continue;
        }
        keys.emplace_back(JsonObject{{QStringLiteral("type"), key.left(colon)}, {QStringLiteral("id"), key.mid(colon + 1)}});
        if (qsizetype(keys.size()) == kMaxReadKeys) {
            break;
        }
    }
    JsonObject change{{QStringLiteral("resume_content_type"), resumeType},
                      {QStringLiteral("resume_content_id"), resumeId},
                      {QStringLiteral("read_content_keys"), JsonArray(std::move(keys))}};
    return readingStateCall(vesk.id(), std::move(change));
}

QCoro::Task<VeskReadingState> ContentPart::readingStateCall(QString veskId, std::optional<JsonObject> change)
{
    if (!m_host.isAuthenticated() || veskId.isEmpty() || veskId.startsWith(kLocalPrefix)) {
        co_return VeskReadingState();
    }
    const std::optional<QString> path =
        segmentPath(QStringLiteral("/social/vesks/"), veskId, QStringLiteral("reading-state/"));
    if (!path) {
        co_return VeskReadingState();
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    auto call = [&path, &change](TolvaneApi& api) {
        return change ? api.patchJson(*path, *change) : api.getJson(*path);
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, call);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale() || answer.failed()) {
        co_return VeskReadingState();
    }
    co_return VeskReadingState::fromJson(answer.get());
}

} // namespace vesk
