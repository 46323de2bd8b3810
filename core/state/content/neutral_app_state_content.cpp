#include "core/state/content/neutral_app_state_content.h"

#include "core/util/list_filter.h"

namespace vesk {

namespace {
QCoro::Task<void> nothing()
{
    co_return;
}
} // namespace

void NeutralAppStateContent::resetAccountStep(AccountResetStep step)
{
    if (step == AccountResetStep::PublicationBookkeeping) {
        clips.rememberedShorts.clear();
        clips.deletedShortIds.clear();
        clips.deletedShortKeys.clear();
    } else if (step == AccountResetStep::Feeds) {
        clips.shorts.clear();
        clips.veskShorts.clear();
        clips.catalogShorts.clear();
    }
}

void NeutralAppStateContent::filterPosts(const std::function<bool(const PostItem&)>& keep)
{
    replaceKept(postItems, keep);
    replaceKept(veskPostItems, keep);
    replaceKept(catalogPostItems, keep);
}

void NeutralAppStateContent::filterClips(const std::function<bool(const ShortItem&)>& keep)
{
    replaceKept(clips.shorts, keep);
    replaceKept(clips.veskShorts, keep);
    replaceKept(clips.catalogShorts, keep);
}

void NeutralAppStateContent::filterStories(const std::function<bool(const StoryItem&)>& keep)
{
    replaceKept(storyItems, keep);
}

void NeutralAppStateContent::filterStoryHighlights(const std::function<bool(const StoryHighlightItem&)>& keep)
{
    highlights = keptItems(highlights, keep);
}

void NeutralAppStateContent::filterChannelPosts(const std::function<bool(const CreatorChannelPostItem&)>& keep)
{
    replaceKept(channelPostItems, keep);
}

void NeutralAppStateContent::liftPostDeletion(const QString& postId)
{
    deletedPostIds.remove(postId);
    deletedPublicationKeys.remove(QStringLiteral("post:") + postId);
}

QCoro::Task<void> NeutralAppStateContent::loadReportedContentPrefs(std::shared_ptr<PreferencesStore>) { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadShorts(OneShot<void>) { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadHomeCompanionClips() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadFeed() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::refreshPlatformModeratorStatus() { return nothing(); }
void NeutralAppStateContent::setWalletSnapshot(const WalletSnapshot&) {}
QCoro::Task<void> NeutralAppStateContent::loadProfileContent() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadStories() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadStoryHighlights() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadChannelPosts() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadNotifications() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadNotificationsGuarded() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadCatalogRecommendations(bool) { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadAds() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadNativeAds() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadWalletTransactions() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadInsights() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::loadCreatorStudio() { return nothing(); }
QCoro::Task<void> NeutralAppStateContent::ensureFreshNativeAds(bool) { return nothing(); }

QCoro::Task<std::optional<PostItem>> NeutralAppStateContent::resolveSharedPost(QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<ShortItem>> NeutralAppStateContent::resolveSharedShort(QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<StoryItem>> NeutralAppStateContent::resolveSharedStory(QString)
{
    co_return std::nullopt;
}

} // namespace vesk
