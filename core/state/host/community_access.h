#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vesk {

class CommentItem;
class LiveStreamItem;

// What the blocking purge needs of the community part.
class CommunityAccess {
public:
    using CommentFilter = std::function<QList<CommentItem>(const QList<CommentItem>&)>;

    CommunityAccess() = default;
    CommunityAccess(const CommunityAccess&) = delete;
    CommunityAccess& operator=(const CommunityAccess&) = delete;
    virtual ~CommunityAccess();

    [[nodiscard]] virtual QList<CommentItem> openPublicationComments() const = 0;
    virtual void setOpenPublicationComments(QList<CommentItem> comments) = 0;
    // Records the blocked author in every loaded collection of the account
    // and stores the filtered list where comments were removed.
    virtual void transformCommentCollections(const CommentFilter& filter, const QString& blockedAuthorId) = 0;
    virtual void unblockCommentAuthor(const QString& authorId) = 0;
    virtual void filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep) = 0;
};

} // namespace vesk
