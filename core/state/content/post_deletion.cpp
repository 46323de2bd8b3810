#include "core/api/account_bound_tolvane_api.h"
#include "core/models/trash_item.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_query.h"
#include "core/state/failure_text.h"
#include "core/state/host/state_host.h"
#include "core/util/async/spawn.h"
#include "core/util/list_filter.h"

#include <QPointer>

#include <algorithm>

namespace vesk {

namespace {

using PostPositions = QList<std::pair<qsizetype, PostItem>>;

PostPositions postPositionsOf(const QList<PostItem>& list, const std::function<bool(const PostItem&)>& matches)
{
    PostPositions found;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (matches(list[i])) {
            found.append({i, list[i]});
        }
    }
    return found;
}

} // namespace

QCoro::Task<bool> ContentPart::deletePostPublication(PostItem post)
{
    const QString repostId = post.repostId().trimmed();
    if (repostId.isEmpty()) {
        return deletePostSelection(post.id());
    }
    return deletePostSelection(post.id(), postPublicationKey(post), repostId.section(u':', -1).trimmed());
}

QCoro::Task<bool> ContentPart::deletePostSelection(QString postId, std::optional<QString> publicationKey,
                                                   std::optional<QString> repostId)
{
    const QString key = publicationKey ? *publicationKey : QStringLiteral("post:") + postId;
    return m_pendingPostDeletions.run(key, [this, postId, key, publicationKey, repostId] {
        return performPostDeletion(postId, key, publicationKey, repostId);
    });
}

void ContentPart::removePostCopies(const std::function<bool(const PostItem&)>& matches)
{
    const auto kept = [&matches](const PostItem& post) { return !matches(post); };
    replaceKept(m_posts, kept);
    replaceKept(m_veskPosts, kept);
    replaceKept(m_catalogPosts, kept);
    replaceKept(m_draftPosts, kept);
}

QCoro::Task<bool> ContentPart::performPostDeletion(QString postId, QString key, std::optional<QString> publicationKey,
                                                   std::optional<QString> repostId)
{
    if (postId.isEmpty() || (repostId && repostId->isEmpty())) {
        co_return false;
    }
    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    if (!captured) {
        m_host.setError(QStringLiteral("Войдите, чтобы удалять публикации."));
        m_host.emit();
        co_return false;
    }
    // An id that cannot stand in a path is refused before anything moves.
    const std::optional<QString> path = repostId
        ? segmentPath(QStringLiteral("/social/post-reposts/"), *repostId, {})
        : segmentPath(QStringLiteral("/social/posts/"), postId, {});
    if (!path) {
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    const std::function<bool(const PostItem&)> matches = [postId, publicationKey](const PostItem& post) {
        return publicationKey ? postPublicationKey(post) == *publicationKey : post.id() == postId;
    };
    DeletedPostPlacement placement{boundary,
                                   postPositionsOf(m_posts.items(), matches),
                                   postPositionsOf(m_veskPosts.items(), matches),
                                   postPositionsOf(m_catalogPosts.items(), matches),
                                   postPositionsOf(m_draftPosts.items(), matches)};
    removePostCopies(matches);
    m_host.emit();

    if ((repostId ? *repostId : postId).startsWith(u"local-")) {
        confirmPostDeletion(postId, key, publicationKey, placement);
        co_return true;
    }

    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = api->deleteJson(*path);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    if (failure) {
        restorePostPlacement(placement);
        m_host.setError(failureText(failure));
        m_host.emit();
        co_return false;
    }
    confirmPostDeletion(postId, key, publicationKey, placement);
    spawn(m_host.asyncRuntime(), loadCreatorStudioFor(boundary, api));
    co_return true;
}

void ContentPart::confirmPostDeletion(const QString& postId, const QString& key,
                                      const std::optional<QString>& publicationKey,
                                      const DeletedPostPlacement& placement)
{
    if (publicationKey) {
        m_deletedPostKeys.insert(*publicationKey);
    } else {
        m_deletedPostIds.insert(postId);
    }
    if (!m_deletedPostPlacements.contains(key)) {
        m_deletedPostPlacements.insert(key, placement);
    }
    // A load may have brought a copy back while the request ran.
    removePostCopies([&postId, &publicationKey](const PostItem& post) {
        return publicationKey ? postPublicationKey(post) == *publicationKey : post.id() == postId;
    });
    m_host.emit();
}

void ContentPart::restorePostPlacement(const DeletedPostPlacement& placement)
{
    if (!m_host.isCurrentAccountBoundary(placement.boundary)) {
        return;
    }
    const auto rebuild = [this](RevisedList<PostItem>& list, const PostPositions& remembered) {
        if (remembered.isEmpty()) {
            return;
        }
        QList<PostItem> items = list.items();
        bool changed = false;
        for (const auto& [position, post] : remembered) {
            const QString key = postPublicationKey(post);
            const bool shown = std::any_of(items.cbegin(), items.cend(),
                                           [&key](const PostItem& other) { return postPublicationKey(other) == key; });
            if (shown || m_deletedPostIds.contains(post.id()) || m_deletedPostKeys.contains(key)) {
                continue;
            }
            items.insert(std::min(position, items.size()), post);
            changed = true;
        }
        if (changed) {
            list = std::move(items);
        }
    };
    rebuild(m_posts, placement.posts);
    rebuild(m_veskPosts, placement.veskPosts);
    rebuild(m_catalogPosts, placement.catalogPosts);
    rebuild(m_draftPosts, placement.draftPosts);
}

QCoro::Task<bool> ContentPart::restoreDeletedPost(PostItem post)
{
    const QString id = post.id();
    if (id.isEmpty()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString key = QStringLiteral("post:") + id;
    std::optional<DeletedPostPlacement> placement;
    if (const auto it = m_deletedPostPlacements.constFind(key); it != m_deletedPostPlacements.cend()) {
        placement = *it;
    }
    if (placement && !m_host.isCurrentAccountBoundary(placement->boundary)) {
        co_return false;
    }
    const QPointer<ContentPart> self(this);
    if (!id.startsWith(u"local-")) {
        if (!m_restoreTrash) {
            co_return false;
        }
        TrashItem::Fields item;
        item.type = QStringLiteral("post");
        item.id = id;
        item.title = post.title().trimmed().isEmpty() ? post.text() : post.title();
        item.canRestore = true;
        QCoro::Task<bool> restore = m_restoreTrash(TrashItem(std::move(item)));
        const bool restored = co_await std::move(restore);
        if (!restored) {
            co_return false;
        }
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    m_deletedPostIds.remove(id);
    m_deletedPostKeys.remove(key);
    if (placement) {
        restorePostPlacement(*placement);
        m_deletedPostPlacements.remove(key);
    } else {
        m_posts = mergePostLists(QList<PostItem>{post} + m_posts.items());
        m_veskPosts = mergePostLists(QList<PostItem>{post} + m_veskPosts.items());
        m_catalogPosts = mergePostLists(QList<PostItem>{post} + m_catalogPosts.items());
    }
    m_host.emit();
    co_return true;
}

} // namespace vesk

namespace vesk {

namespace {

using ClipPositions = QList<std::pair<qsizetype, ShortItem>>;

ClipPositions clipPositionsOf(const QList<ShortItem>& list, const std::function<bool(const ShortItem&)>& matches)
{
    ClipPositions found;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (matches(list[i])) {
            found.append({i, list[i]});
        }
    }
    return found;
}

} // namespace

void ContentPart::removeClipCopies(const std::function<bool(const ShortItem&)>& matches)
{
    const auto kept = [&matches](const ShortItem& clip) { return !matches(clip); };
    replaceKept(m_clips.shorts, kept);
    replaceKept(m_clips.veskShorts, kept);
    replaceKept(m_clips.catalogShorts, kept);
    m_clips.rememberedShorts.removeIf(matches);
}

QCoro::Task<bool> ContentPart::deleteShortPublication(ShortItem clip)
{
    const QString repostId = clip.repostId().trimmed();
    if (repostId.isEmpty()) {
        return deleteShortSelection(clip.id(), std::nullopt, std::nullopt);
    }
    return deleteShortSelection(clip.id(), clip.publicationKey(), repostId.section(u':', -1));
}

QCoro::Task<bool> ContentPart::deleteShortSelection(QString clipId, std::optional<QString> publicationKey,
                                                    std::optional<QString> repostId)
{
    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    if (clipId.isEmpty() || !captured || (repostId && repostId->isEmpty())) {
        co_return false;
    }
    const std::optional<QString> path = repostId
        ? segmentPath(QStringLiteral("/social/short-reposts/"), *repostId, {})
        : segmentPath(QStringLiteral("/social/shorts/"), clipId, {});
    if (!path) {
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    const QString key = publicationKey ? *publicationKey : QStringLiteral("short:") + clipId;
    const std::function<bool(const ShortItem&)> matches = [clipId, publicationKey](const ShortItem& clip) {
        return publicationKey ? clip.publicationKey() == *publicationKey : clip.id() == clipId;
    };
    DeletedShortPlacement placement{boundary,
                                    clipPositionsOf(m_clips.shorts.items(), matches),
                                    clipPositionsOf(m_clips.veskShorts.items(), matches),
                                    clipPositionsOf(m_clips.catalogShorts.items(), matches),
                                    {}};
    for (const QString& rememberedKey : m_clips.rememberedShorts.keys()) {
        const ShortItem* remembered = m_clips.rememberedShorts.find(rememberedKey);
        if (remembered && matches(*remembered)) {
            placement.remembered.append({rememberedKey, *remembered});
        }
    }
    removeClipCopies(matches);
    m_host.emit();

    const auto confirm = [this, clipId, key, publicationKey, placement, matches] {
        if (publicationKey) {
            m_clips.deletedShortKeys.insert(*publicationKey);
        } else {
            m_clips.deletedShortIds.insert(clipId);
        }
        if (!m_deletedShortPlacements.contains(key)) {
            m_deletedShortPlacements.insert(key, placement);
        }
        removeClipCopies(matches);
        m_host.emit();
    };
    if ((repostId ? *repostId : clipId).startsWith(u"local-")) {
        confirm();
        co_return true;
    }
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = api->deleteJson(*path);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    if (failure) {
        restoreShortPlacement(placement, std::nullopt);
        m_host.setError(failureText(failure));
        m_host.emit();
        co_return false;
    }
    confirm();
    spawn(m_host.asyncRuntime(), refreshShortStudioAfterMutation(boundary, api, true));
    co_return true;
}

void ContentPart::restoreShortPlacement(const DeletedShortPlacement& placement, const std::optional<ShortItem>& fresh)
{
    if (!m_host.isCurrentAccountBoundary(placement.boundary)) {
        return;
    }
    const auto deleted = [this](const ShortItem& clip) {
        return m_clips.deletedShortIds.contains(clip.id()) || m_clips.deletedShortKeys.contains(clip.publicationKey());
    };
    const auto content = [&fresh](const ShortItem& clip) { return fresh ? clip.withFreshContent(*fresh) : clip; };
    const auto rebuild = [&](RevisedList<ShortItem>& list, const ClipPositions& remembered) {
        if (remembered.isEmpty()) {
            return;
        }
        QList<ShortItem> items = list.items();
        bool changed = false;
        for (const auto& [position, clip] : remembered) {
            const QString key = clip.publicationKey();
            const bool shown = std::any_of(items.cbegin(), items.cend(),
                                           [&key](const ShortItem& other) { return other.publicationKey() == key; });
            if (shown || deleted(clip)) {
                continue;
            }
            items.insert(std::min(position, items.size()), content(clip));
            changed = true;
        }
        if (changed) {
            list = std::move(items);
        }
    };
    rebuild(m_clips.shorts, placement.shorts);
    rebuild(m_clips.veskShorts, placement.veskShorts);
    rebuild(m_clips.catalogShorts, placement.catalogShorts);
    for (const auto& [key, clip] : placement.remembered) {
        if (!deleted(clip) && !m_clips.rememberedShorts.find(key)) {
            m_clips.rememberedShorts.insert(key, content(clip));
        }
    }
}

QCoro::Task<bool> ContentPart::restoreDeletedShort(ShortItem clip)
{
    const QString id = clip.id();
    if (id.isEmpty()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString key = QStringLiteral("short:") + id;
    std::optional<DeletedShortPlacement> placement;
    if (const auto it = m_deletedShortPlacements.constFind(key); it != m_deletedShortPlacements.cend()) {
        placement = *it;
    }
    if (placement && !m_host.isCurrentAccountBoundary(placement->boundary)) {
        co_return false;
    }
    const QPointer<ContentPart> self(this);
    if (!id.startsWith(u"local-")) {
        if (!m_restoreTrash) {
            co_return false;
        }
        TrashItem::Fields item;
        item.type = QStringLiteral("short");
        item.id = id;
        item.title = clip.title();
        item.canRestore = true;
        QCoro::Task<bool> restore = m_restoreTrash(TrashItem(std::move(item)));
        const bool restored = co_await std::move(restore);
        if (!restored) {
            co_return false;
        }
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    m_clips.deletedShortIds.remove(id);
    m_clips.deletedShortKeys.remove(clip.publicationKey());
    if (placement) {
        restoreShortPlacement(*placement, clip);
        m_deletedShortPlacements.remove(key);
    }
    rememberShortPublications({clip});
    m_host.emit();
    co_return true;
}

} // namespace vesk
