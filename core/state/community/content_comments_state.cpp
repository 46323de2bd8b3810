#include "core/state/community/content_comments_state.h"

#include "core/util/errors.h"
#include "core/util/path_segments.h"

namespace vesk {

namespace {

void collectIds(const CommentItem& comment, QSet<QString>& ids)
{
    ids.insert(comment.id());
    for (const CommentItem& reply : comment.replies()) {
        collectIds(reply, ids);
    }
}

// The comment without the replies `remove` matches; `changed` when any went.
CommentItem filteredComment(const CommentItem& comment, const std::function<bool(const CommentItem&)>& remove,
                            bool& changed)
{
    std::vector<CommentItem> kept;
    kept.reserve(comment.replies().size());
    bool removedHere = false;
    bool changedBelow = false;
    for (const CommentItem& reply : comment.replies()) {
        if (remove(reply)) {
            removedHere = true;
            continue;
        }
        kept.push_back(filteredComment(reply, remove, changedBelow));
    }
    if (!removedHere && !changedBelow) {
        return comment;
    }
    changed = true;
    CommentItem::Patch patch;
    if (removedHere) {
        patch.repliesCount = qint64(kept.size());
    }
    patch.replies = std::move(kept);
    return comment.copyWith(patch);
}

} // namespace

void CommentCollections::put(Collection collection)
{
    const QString path = collection->path;
    if (!m_byPath.contains(path)) {
        m_order.append(path);
    }
    m_byPath.insert(path, std::move(collection));
}

void CommentCollections::touch(const QString& path)
{
    if (m_order.removeOne(path)) {
        m_order.append(path);
    }
}

void CommentCollections::remove(const QString& path)
{
    if (m_byPath.remove(path) > 0) {
        m_order.removeOne(path);
    }
}

void CommentCollections::clear()
{
    m_order.clear();
    m_byPath.clear();
}

QString commentCollectionPath(const QString& kind, const QString& contentId)
{
    QStringView root = u"posts";
    if (kind == u"short") {
        root = u"shorts";
    } else if (kind == u"post_repost") {
        root = u"post-reposts";
    } else if (kind == u"short_repost") {
        root = u"short-reposts";
    }
    try {
        return buildPath({u"social", root, contentId, u"comments"});
    } catch (const ArgumentError&) {
        return {};
    }
}

QSet<QString> commentIds(const QList<CommentItem>& comments)
{
    QSet<QString> ids;
    for (const CommentItem& comment : comments) {
        collectIds(comment, ids);
    }
    return ids;
}

QList<CommentItem> withoutComments(const QList<CommentItem>& comments,
                                   const std::function<bool(const CommentItem&)>& remove)
{
    QList<CommentItem> kept;
    kept.reserve(comments.size());
    bool changed = false;
    for (const CommentItem& comment : comments) {
        if (remove(comment)) {
            changed = true;
            continue;
        }
        kept.append(filteredComment(comment, remove, changed));
    }
    return changed ? kept : comments;
}

} // namespace vesk
