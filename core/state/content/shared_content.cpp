#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/state/community/app_state_community.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/content/post_update_merge.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"

#include <QPointer>

namespace vesk {

namespace {

// The positive number after the last colon of a repost id, or none.
std::optional<qint64> repostNumber(const QString& repostId)
{
    const QString tail = repostId.mid(repostId.lastIndexOf(u':') + 1);
    bool ok = false;
    const qint64 number = tail.toLongLong(&ok);
    if (!ok || number <= 0) {
        return std::nullopt;
    }
    return number;
}

QString repostTail(const QString& repostId)
{
    return repostId.mid(repostId.lastIndexOf(u':') + 1);
}

// A repost that may be asked for: not one still being created, with a
// positive number.
std::optional<qint64> resolvableRepost(const QString& repostId)
{
    if (repostId.startsWith(u"pending-")) {
        return std::nullopt;
    }
    return repostNumber(repostId);
}

template <typename Record>
const Record* findOriginal(const QList<Record>& records, const QString& id)
{
    for (const Record& record : records) {
        if (record.id() == id && record.repostId().trimmed().isEmpty()) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

QCoro::Task<std::optional<PostItem>> ContentPart::resolveSharedPost(QString id, QString repostId)
{
    return resolveSharedPost(std::move(id), std::move(repostId), true);
}

QCoro::Task<std::optional<ShortItem>> ContentPart::resolveSharedShort(QString id, QString repostId)
{
    return resolveSharedShort(std::move(id), std::move(repostId), true);
}

QCoro::Task<std::optional<StoryItem>> ContentPart::resolveSharedStory(QString id)
{
    return resolveSharedStory(std::move(id), false);
}

// The answer, none for a forbidden or missing one, or for an answer that
// arrives after a switch; other failures pass on.
QCoro::Task<std::optional<JsonObject>> ContentPart::fetchShared(QString path, AppAccountBoundary boundary)
{
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    std::optional<JsonObject> answer;
    try {
        answer = co_await api->getJson(path);
    } catch (const TolvaneApiException& error) {
        if (error.statusCode() != 403 && error.statusCode() != 404) {
            throw;
        }
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return std::nullopt;
    }
    co_return answer;
}

QCoro::Task<std::optional<StoryItem>> ContentPart::resolveSharedStory(QString id, bool refresh)
{
    id = id.trimmed();
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    storyCollection();
    const std::shared_ptr<StoryFeedState> record = m_storyFeedState;
    const qint64 revision = record->revision;
    if (record->deletedIds.contains(id) || record->pendingDeletionIds.contains(id)) {
        co_return std::nullopt;
    }
    if (!refresh) {
        if (std::optional<StoryItem> local = findStory(m_stories.items(), id)) {
            co_return local;
        }
    }
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/stories/"), id, {});
    if (id.startsWith(u"local-") || !m_host.isAuthenticated() || !path) {
        co_return std::nullopt;
    }
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    JsonObject answer;
    try {
        answer = co_await api->getJson(*path);
    } catch (const TolvaneApiException& error) {
        api->close();
        if (error.statusCode() == 403 || error.statusCode() == 404) {
            co_return std::nullopt;
        }
        throw;
    } catch (...) {
        api->close();
        throw;
    }
    api->close();
    if (!self || !m_host.isCurrentAccountBoundary(boundary) || m_storyFeedState != record
        || record->revision != revision) {
        co_return std::nullopt;
    }
    const JsonObject payload = unwrapStory(answer);
    if (models::str(payload.value(u"id")).trimmed() != id) {
        co_return std::nullopt;
    }
    const StoryItem story = StoryItem::fromJson(payload);
    QList<StoryItem> stories = m_stories.items();
    bool replaced = false;
    for (StoryItem& existing : stories) {
        if (existing.id() == id) {
            existing = story;
            replaced = true;
        }
    }
    if (!replaced) {
        stories.prepend(story);
    }
    m_stories = stories;
    m_host.emit();
    co_return story;
}

QCoro::Task<std::optional<ShortItem>> ContentPart::resolveSharedShort(QString id, QString repostId, bool updateFeed)
{
    id = id.trimmed();
    repostId = repostId.trimmed();
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    if (!repostId.isEmpty()) {
        const std::optional<qint64> number = resolvableRepost(repostId);
        if (!m_host.isAuthenticated() || !number) {
            co_return std::nullopt;
        }
        const QString path = QStringLiteral("/social/short-reposts/") + QString::number(*number) + u'/';
        QCoro::Task<std::optional<JsonObject>> fetch = fetchShared(path, boundary);
        const std::optional<JsonObject> answer = co_await std::move(fetch);
        if (!answer) {
            co_return std::nullopt;
        }
        const ShortItem clip = shortFromPayload(unwrapShort(*answer), nullptr, m_vesks.knownVesks());
        if (clip.id() != id || repostTail(clip.repostId()) != QString::number(*number)) {
            co_return std::nullopt;
        }
        if (updateFeed) {
            rememberShortPublications({clip});
        }
        co_return clip;
    }

    const ShortItem* local = findOriginal(m_clips.shorts.items(), id);
    if (!local) {
        local = findOriginal(m_clips.veskShorts.items(), id);
    }
    if (!local) {
        local = findOriginal(m_clips.catalogShorts.items(), id);
    }
    const QList<ShortItem> remembered = m_clips.rememberedShorts.values();
    if (!local) {
        local = findOriginal(remembered, id);
    }
    if (local && !local->isLocked() && id.startsWith(u"local-")) {
        co_return *local;
    }
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/shorts/"), id, {});
    if (id.startsWith(u"local-") || !m_host.isAuthenticated() || !path) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<JsonObject>> fetch = fetchShared(*path, boundary);
    const std::optional<JsonObject> answer = co_await std::move(fetch);
    if (!answer) {
        co_return std::nullopt;
    }
    const ShortItem clip = shortFromPayload(unwrapShort(*answer), nullptr, m_vesks.knownVesks());
    if (clip.id().isEmpty()) {
        co_return std::nullopt;
    }
    if (updateFeed) {
        updateShortCopies(id, [&clip](const ShortItem& copy) { return copy.withFreshContent(clip); });
        rememberShortPublications({clip});
        m_host.emit();
    }
    co_return clip;
}

QCoro::Task<std::optional<PostItem>> ContentPart::resolveSharedPost(QString id, QString repostId, bool updateFeed)
{
    id = id.trimmed();
    repostId = repostId.trimmed();
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    if (!repostId.isEmpty()) {
        const std::optional<qint64> number = resolvableRepost(repostId);
        if (!m_host.isAuthenticated() || !number) {
            co_return std::nullopt;
        }
        const QString path = QStringLiteral("/social/post-reposts/") + QString::number(*number) + u'/';
        QCoro::Task<std::optional<JsonObject>> fetch = fetchShared(path, boundary);
        const std::optional<JsonObject> answer = co_await std::move(fetch);
        if (!answer) {
            co_return std::nullopt;
        }
        const PostItem post = postFromPayload(unwrapPost(*answer), nullptr, m_vesks.knownVesks());
        if (post.id() != id || repostTail(post.repostId()) != QString::number(*number)) {
            co_return std::nullopt;
        }
        if (updateFeed) {
            const QString key = post.publicationKey();
            if (m_community) {
                m_community->openedPosts().insert(key, post);
            }
            updatePostCopies(id, [&post, &key](const PostItem& copy) {
                return copy.publicationKey() == key ? post : copy;
            });
        }
        co_return post;
    }

    const PostItem* local = findOriginal(m_posts.items(), id);
    if (!local) {
        local = findOriginal(m_veskPosts.items(), id);
    }
    if (!local) {
        local = findOriginal(m_catalogPosts.items(), id);
    }
    if (local && !local->isLocked() && id.startsWith(u"local-")) {
        co_return *local;
    }
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/posts/"), id, {});
    if (id.startsWith(u"local-") || !m_host.isAuthenticated() || !path) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<JsonObject>> fetch = fetchShared(*path, boundary);
    const std::optional<JsonObject> answer = co_await std::move(fetch);
    if (!answer) {
        co_return std::nullopt;
    }
    const PostItem post = postFromPayload(unwrapPost(*answer), nullptr, m_vesks.knownVesks());
    if (post.id().isEmpty()) {
        co_return std::nullopt;
    }
    if (!updateFeed) {
        if (post.id() != id) {
            co_return std::nullopt;
        }
        co_return post;
    }
    const std::optional<VeskItem> active = m_vesks.activeVesk();
    updatePostCopies(id, [&post, &active](const PostItem& copy) {
        return mergePostUpdate(copy, post, false, false, false, active);
    });
    QList<PostItem> merged{post};
    merged.append(m_posts.items());
    m_posts = mergePostLists(merged);
    m_host.emit();
    co_return post;
}

} // namespace vesk
