#include "core/state/community/neutral_app_state_community.h"

#include "core/util/list_filter.h"

namespace vesk {

void NeutralAppStateCommunity::resetAccountStep(AccountResetStep) {}

QCoro::Task<LiveLifecycleUpdate> NeutralAppStateCommunity::refreshLiveStreamLifecycle(QString)
{
    co_return LiveLifecycleUpdate{.disposition = LiveLifecycleDisposition::remoteGone, .stream = std::nullopt};
}

void NeutralAppStateCommunity::transformCommentCollections(const CommentFilter& filter, const QString& blockedAuthorId)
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

void NeutralAppStateCommunity::unblockCommentAuthor(const QString& authorId)
{
    for (auto it = collections.begin(); it != collections.end(); ++it) {
        if (it.value().blockedAuthors.remove(authorId)) {
            ++it.value().revision;
        }
    }
}

void NeutralAppStateCommunity::filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep)
{
    liveStreams = keptItems(liveStreams, keep);
}

} // namespace vesk
