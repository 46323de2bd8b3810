#include "core/state/neutral_app_state_content.h"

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
        m_clips.knownShorts.clear();
        m_clips.deletedShortIds.clear();
        m_clips.deletedShortPublicationKeys.clear();
    } else if (step == AccountResetStep::Feeds) {
        m_clips.shorts.clear();
        m_clips.profileShorts.clear();
        m_clips.catalogShorts.clear();
    }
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
