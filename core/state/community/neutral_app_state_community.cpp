#include "core/state/community/neutral_app_state_community.h"

#include "core/state/account_reset_step.h"
#include "core/state/host/state_host.h"
#include "core/util/list_filter.h"

namespace vesk {

void NeutralAppStateCommunity::resetAccountStep(AccountResetStep step)
{
    if (step == AccountResetStep::CommentsAndChatLists) {
        collections.clear();
        activeCommentCollectionPath.clear();
        activeComments.clear();
        opened.clear();
    }
}

bool NeutralAppStateCommunity::isCurrentCollection(const ContentCommentsState& collection) const
{
    return collections.find(collection.path).get() == &collection
        && (!m_host || m_host->isCurrentAccountBoundary(collection.boundary));
}

QCoro::Task<LiveLifecycleUpdate> NeutralAppStateCommunity::refreshLiveStreamLifecycle(QString)
{
    co_return LiveLifecycleUpdate{.disposition = LiveLifecycleDisposition::remoteGone, .stream = std::nullopt};
}

void NeutralAppStateCommunity::transformCommentCollections(const CommentTransform& transform,
                                                           const CommentTransformOptions& options)
{
    for (const QString& path : collections.paths()) {
        const CommentCollections::Collection collection = collections.find(path);
        if (!isCurrentCollection(*collection)
            || (!options.collectionPrefix.isEmpty() && !path.startsWith(options.collectionPrefix))) {
            continue;
        }
        if (!options.blockedAuthorId.isEmpty() && !collection->hiddenAuthorIds.contains(options.blockedAuthorId)) {
            collection->hiddenAuthorIds.insert(options.blockedAuthorId);
            ++collection->revision;
            collection->status.clear();
        }
        QList<CommentItem> changed = transform(collection->comments);
        if (!commentIds(changed).contains(commentIds(collection->comments))) {
            collection->comments = std::move(changed);
            ++collection->revision;
            collection->status.clear();
        }
    }
    const CommentCollections::Collection active = collections.find(activeCommentCollectionPath);
    if (active && isCurrentCollection(*active)) {
        activeComments = active->comments;
    }
}

void NeutralAppStateCommunity::unblockCommentAuthor(const QString& authorId)
{
    for (const QString& path : collections.paths()) {
        const CommentCollections::Collection collection = collections.find(path);
        if (collection->hiddenAuthorIds.remove(authorId)) {
            ++collection->revision;
        }
    }
}

void NeutralAppStateCommunity::filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep)
{
    if (m_liveStreamsFilter) {
        m_liveStreamsFilter(keep);
        return;
    }
    liveStreams = keptItems(liveStreams, keep);
}

} // namespace vesk
