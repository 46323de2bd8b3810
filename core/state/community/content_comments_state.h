#pragma once

#include "core/models/comment_item.h"
#include "core/state/app_account_boundary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// The comments of one publication that a screen opened, with their paging,
// layout and the authors it hides. Its key is its API path.
struct ContentCommentsState {
    AppAccountBoundary boundary;
    QString path;
    QString contentId;
    QList<CommentItem> comments;
    // Empty when idle, else the loading, failure or failed-post text.
    QString status;
    // Advanced by every change that makes a page in flight stale.
    qint64 revision = 0;
    qint64 pendingWrites = 0;
    qint64 activeLoads = 0;
    qint64 retainCount = 0;
    bool reloadAfterWrites = false;
    bool hasMore = false;
    bool loaded = false;
    qint64 totalCount = 0;
    QString nextCursor;
    QString sort = QStringLiteral("popular");
    bool stream = false;
    bool ranked = false;
    std::optional<bool> commentsEnabled;
    std::optional<bool> canWriteComments;
    QString managedCommentVeskId;
    QString previousCursor;
    bool hasOlder = false;
    QSet<QString> deletedIds;
    QSet<QString> hiddenAuthorIds;
};

// The collections by path, least recently used first.
class CommentCollections {
public:
    using Collection = std::shared_ptr<ContentCommentsState>;

    [[nodiscard]] Collection find(const QString& path) const { return m_byPath.value(path); }
    [[nodiscard]] bool contains(const QString& path) const { return m_byPath.contains(path); }
    [[nodiscard]] qsizetype size() const noexcept { return m_order.size(); }
    [[nodiscard]] bool isEmpty() const noexcept { return m_order.isEmpty(); }
    [[nodiscard]] const QStringList& paths() const noexcept { return m_order; }
    // Under its path: a collection already there is overwritten where it
    // stands, a new path goes last.
    void put(Collection collection);
    // Makes the path the most recently used.
    void touch(const QString& path);
    void remove(const QString& path);
    void clear();

private:
    QStringList m_order;
    QHash<QString, Collection> m_byPath;
};

// The collection path of a publication's comments: "post" (and any unknown
// kind), "short", "post_repost" or "short_repost"; empty when the content id
// cannot be one path segment.
[[nodiscard]] QString commentCollectionPath(const QString& kind, const QString& contentId);

// The ids of every comment of the list and of its replies at every depth.
[[nodiscard]] QSet<QString> commentIds(const QList<CommentItem>& comments);

// The list without the comments `remove` matches, at every depth of
// replies; a comment that lost replies keeps the rest as its replies and
// their number as its reply count, the others stay the same records.
[[nodiscard]] QList<CommentItem> withoutComments(const QList<CommentItem>& comments,
                                                 const std::function<bool(const CommentItem&)>& remove);

} // namespace vesk
