#pragma once

#include "core/models/creator_channel_post_item.h"
#include "core/models/live_stream_item.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/state/content/app_state_clip_lists.h"
#include "core/state/content/app_state_content.h"

#include <QSet>

namespace vesk {

// The content part until it is built: its lists held in memory (tests fill
// them directly), loads that do nothing, no shared publication resolved.
class NeutralAppStateContent : public AppStateContent {
public:
    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] AppStateClipLists& clipLists() override { return clips; }
    void pruneDeletedPostCopies() override {}
    void applyReportedContentVisibility() override {}
    void scheduleStoryExpiry() override {}
    void cancelStoryExpiry() override {}
    void startNotificationPulse() override {}
    void stopNotificationPulse() override {}
    [[nodiscard]] QCoro::Task<void> loadReportedContentPrefs(std::shared_ptr<PreferencesStore> preferences) override;
    [[nodiscard]] QCoro::Task<void> loadShorts(OneShot<void> veskMetadataReady) override;
    using AppStateContent::loadShorts;
    [[nodiscard]] QCoro::Task<void> loadHomeCompanionClips() override;
    [[nodiscard]] QCoro::Task<void> loadFeed() override;
    [[nodiscard]] QCoro::Task<void> refreshPlatformModeratorStatus() override;
    void setWalletSnapshot(const WalletSnapshot& wallet) override;
    [[nodiscard]] QCoro::Task<void> loadProfileContent() override;
    [[nodiscard]] QCoro::Task<void> loadStories() override;
    [[nodiscard]] QCoro::Task<void> loadStoryHighlights() override;
    [[nodiscard]] QCoro::Task<void> loadChannelPosts() override;
    [[nodiscard]] QCoro::Task<void> loadNotifications() override;
    [[nodiscard]] QCoro::Task<void> loadNotificationsGuarded() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) override;
    [[nodiscard]] QCoro::Task<void> loadAds() override;
    [[nodiscard]] QCoro::Task<void> loadNativeAds() override;
    [[nodiscard]] QCoro::Task<void> loadWalletTransactions() override;
    [[nodiscard]] QCoro::Task<void> loadInsights() override;
    [[nodiscard]] QCoro::Task<void> loadCreatorStudio() override;
    void resetShortFeedModes() override { clipFeedMode = QStringLiteral("for_you"); }

    [[nodiscard]] bool feedLoadFailed() const override { return homeFeedUnavailable; }
    [[nodiscard]] QString shortFeedMode() const override { return clipFeedMode; }
    [[nodiscard]] std::optional<AppAccountBoundary> shortFeedLoadBoundary() const override { return clipFeedLoadBoundary; }
    [[nodiscard]] QMap<QString, QString> catalogNextCursors() const override { return catalogCursors; }

    void filterPosts(const std::function<bool(const PostItem&)>& keep) override;
    void filterClips(const std::function<bool(const ShortItem&)>& keep) override;
    void filterStories(const std::function<bool(const StoryItem&)>& keep) override;
    void filterStoryHighlights(const std::function<bool(const StoryHighlightItem&)>& keep) override;
    void filterChannelPosts(const std::function<bool(const CreatorChannelPostItem&)>& keep) override;
    void liftPostDeletion(const QString& postId) override;

    [[nodiscard]] QCoro::Task<std::optional<PostItem>> resolveSharedPost(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<ShortItem>> resolveSharedShort(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<StoryItem>> resolveSharedStory(QString id) override;
    void pauseNotificationPulse() override {}
    [[nodiscard]] QCoro::Task<void> ensureFreshNativeAds(bool force) override;
    using AppStateContent::ensureFreshNativeAds;

    [[nodiscard]] const RevisedList<PostItem>& posts() const override { return postItems; }
    [[nodiscard]] const RevisedList<PostItem>& veskPosts() const override { return veskPostItems; }
    [[nodiscard]] const RevisedList<PostItem>& catalogPosts() const override { return catalogPostItems; }
    [[nodiscard]] const RevisedList<StoryItem>& stories() const override { return storyItems; }
    [[nodiscard]] const RevisedList<CreatorChannelPostItem>& channelPosts() const override { return channelPostItems; }
    [[nodiscard]] const RevisedList<LiveStreamItem>& liveStreams() const override { return liveStreamItems; }

    AppStateClipLists clips;
    RevisedList<PostItem> postItems;
    RevisedList<PostItem> veskPostItems;
    RevisedList<PostItem> catalogPostItems;
    RevisedList<StoryItem> storyItems;
    QList<StoryHighlightItem> highlights;
    RevisedList<CreatorChannelPostItem> channelPostItems;
    RevisedList<LiveStreamItem> liveStreamItems;
    QSet<QString> deletedPostIds;
    QSet<QString> deletedPublicationKeys;
    bool homeFeedUnavailable = false;
    QString clipFeedMode = QStringLiteral("for_you");
    std::optional<AppAccountBoundary> clipFeedLoadBoundary;
    QMap<QString, QString> catalogCursors;
};

} // namespace vesk
