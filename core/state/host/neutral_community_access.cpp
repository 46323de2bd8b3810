#include "core/state/host/neutral_community_access.h"

#include "core/state/host/list_filter.h"

namespace vesk {

void NeutralCommunityAccess::transformCommentCollections(const CommentFilter& filter, const QString& blockedAuthorId)
{
    for (auto it = collections.begin(); it != collections.end(); ++it) {
        Collection& collection = it.value();
        if (!blockedAuthorId.isEmpty() && !collection.blockedAuthors.contains(blockedAuthorId)) {
            collection.blockedAuthors.insert(blockedAuthorId);
            ++collection.revision;
            collection.cursor.clear();
        }
        QList<CommentItem> filtered = filter(collection.comments);
        if (filtered != collection.comments) {
            collection.comments = std::move(filtered);
        }
        if (it.key() == openCollectionKey) {
            openComments = collection.comments;
        }
    }
}

void NeutralCommunityAccess::unblockCommentAuthor(const QString& authorId)
{
    for (auto it = collections.begin(); it != collections.end(); ++it) {
        if (it.value().blockedAuthors.remove(authorId)) {
            ++it.value().revision;
        }
    }
}

void NeutralCommunityAccess::filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep)
{
    liveStreams = keptItems(liveStreams, keep);
}

} // namespace vesk
