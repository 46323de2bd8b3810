#pragma once

#include "core/state/app_state_clip_lists.h"
#include "core/state/app_state_content.h"

namespace vesk {

// The content part until it is built: holds the clip lists, loads nothing,
// resolves no shared publication.
class NeutralAppStateContent final : public AppStateContent {
public:
    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] AppStateClipLists& clipLists() override { return m_clips; }
    void pruneDeletedPostCopies() override {}
    void applyReportedContentVisibility() override {}
    void scheduleStoryExpiry() override {}
    void cancelStoryExpiry() override {}
    void startNotificationPulse() override {}
    void stopNotificationPulse() override {}
    [[nodiscard]] QCoro::Task<void> loadReportedContentPrefs(std::shared_ptr<PreferencesStore> preferences) override;
    [[nodiscard]] QCoro::Task<void> loadShorts(OneShot<void> veskMetadataReady) override;
    [[nodiscard]] QCoro::Task<void> loadHomeCompanionClips() override;
    [[nodiscard]] QCoro::Task<void> loadFeed() override;
    [[nodiscard]] QCoro::Task<void> refreshPlatformModeratorStatus() override;
    void setWalletSnapshot(const WalletSnapshot& wallet) override;
    [[nodiscard]] QCoro::Task<void> loadProfileContent() override;
    [[nodiscard]] QCoro::Task<void> loadStories() override;
    [[nodiscard]] QCoro::Task<void> loadStoryHighlights() override;
    [[nodiscard]] QCoro::Task<void> loadChannelPosts() override;
    [[nodiscard]] QCoro::Task<void> loadNotifications() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) override;
    [[nodiscard]] QCoro::Task<void> loadAds() override;
    [[nodiscard]] QCoro::Task<void> loadNativeAds() override;
    [[nodiscard]] QCoro::Task<void> loadWalletTransactions() override;
    [[nodiscard]] QCoro::Task<void> loadInsights() override;
    [[nodiscard]] QCoro::Task<void> loadCreatorStudio() override;
    void resetShortFeedModes() override {}
    [[nodiscard]] QCoro::Task<std::optional<PostItem>> resolveSharedPost(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<ShortItem>> resolveSharedShort(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<StoryItem>> resolveSharedStory(QString id) override;
    void pauseNotificationPulse() override {}
    [[nodiscard]] QCoro::Task<void> ensureFreshNativeAds(bool force) override;
    using AppStateContent::ensureFreshNativeAds;

private:
    AppStateClipLists m_clips;
};

} // namespace vesk
