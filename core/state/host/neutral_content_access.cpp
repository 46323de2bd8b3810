#include "core/state/host/neutral_content_access.h"

#include "core/state/host/list_filter.h"

namespace vesk {

void NeutralContentAccess::filterPosts(const std::function<bool(const PostItem&)>& keep)
{
    homePosts = keptItems(homePosts, keep);
    veskPosts = keptItems(veskPosts, keep);
    catalogPosts = keptItems(catalogPosts, keep);
}

void NeutralContentAccess::filterClips(const std::function<bool(const ShortItem&)>& keep)
{
    shorts = keptItems(shorts, keep);
    profileShorts = keptItems(profileShorts, keep);
    catalogShorts = keptItems(catalogShorts, keep);
}

void NeutralContentAccess::filterStories(const std::function<bool(const StoryItem&)>& keep)
{
    stories = keptItems(stories, keep);
}

void NeutralContentAccess::filterStoryHighlights(const std::function<bool(const StoryHighlightItem&)>& keep)
{
    highlights = keptItems(highlights, keep);
}

void NeutralContentAccess::filterChannelPosts(const std::function<bool(const CreatorChannelPostItem&)>& keep)
{
    channelPosts = keptItems(channelPosts, keep);
}

void NeutralContentAccess::liftPostDeletion(const QString& postId)
{
    deletedPostIds.remove(postId);
    deletedPublicationKeys.remove(QStringLiteral("post:") + postId);
}

QCoro::Task<void> NeutralContentAccess::loadProfileContent()
{
    co_return;
}

QCoro::Task<void> NeutralContentAccess::loadFeed()
{
    co_return;
}

QCoro::Task<void> NeutralContentAccess::loadStories()
{
    co_return;
}

QCoro::Task<void> NeutralContentAccess::loadShorts()
{
    co_return;
}

QCoro::Task<void> NeutralContentAccess::loadHomeCompanionClips()
{
    co_return;
}

QCoro::Task<void> NeutralContentAccess::loadCatalogRecommendations(bool reportFailures)
{
    Q_UNUSED(reportFailures);
    co_return;
}

} // namespace vesk
