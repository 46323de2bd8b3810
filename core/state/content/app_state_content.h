#pragma once

#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/state/app_account_boundary.h"
#include "core/state/app_state_facet.h"
#include "core/state/content/revised_list.h"
#include "core/util/async/one_shot.h"

#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class CreatorChannelPostItem;
class LiveStreamItem;
class PreferencesStore;
class StoryHighlightItem;
class WalletSnapshot;
struct AppStateClipLists;

// The content part of the state (feeds, clips, stories, notifications,
// ads, wallet): the one port through which the core, the screens and the
// other parts reach it. Each load fetches its data under its own
// account-boundary checks and emits; it fails with TolvaneApiException (or
// the underlying failure) without changing the state for that data.
// Filters replace each list by a new list of the items they keep, in order.
class AppStateContent : public AppStateFacet {
public:
    // The clip lists and their deletion marks, which every change
    // notification prunes.
    [[nodiscard]] virtual AppStateClipLists& clipLists() = 0;

    // The post, story and channel-post lists, each replaced whole.
    [[nodiscard]] virtual const RevisedList<PostItem>& posts() const = 0;
    [[nodiscard]] virtual const RevisedList<PostItem>& veskPosts() const = 0;
    [[nodiscard]] virtual const RevisedList<PostItem>& catalogPosts() const = 0;
    [[nodiscard]] virtual const RevisedList<StoryItem>& stories() const = 0;
    [[nodiscard]] virtual const RevisedList<CreatorChannelPostItem>& channelPosts() const = 0;
    [[nodiscard]] virtual const RevisedList<LiveStreamItem>& liveStreams() const = 0;

    // Change publication.
    virtual void pruneDeletedPostCopies() = 0;
    virtual void applyReportedContentVisibility() = 0;
    // Arms the story-expiry timer when the state has listeners; cancelling
    // forgets its due time.
    virtual void scheduleStoryExpiry() = 0;
    virtual void cancelStoryExpiry() = 0;

    // Notification and sync pulses; neither fails.
    virtual void startNotificationPulse() = 0;
    virtual void stopNotificationPulse() = 0;

    [[nodiscard]] virtual QCoro::Task<void> loadReportedContentPrefs(std::shared_ptr<PreferencesStore> preferences) = 0;

    // First wave of a refresh; the clip feed waits for `veskMetadataReady`
    // where it needs channel data (the second form does not wait).
    [[nodiscard]] virtual QCoro::Task<void> loadShorts(OneShot<void> veskMetadataReady) = 0;
    [[nodiscard]] QCoro::Task<void> loadShorts();
    [[nodiscard]] virtual QCoro::Task<void> loadHomeCompanionClips() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadFeed() = 0;
    [[nodiscard]] virtual QCoro::Task<void> refreshPlatformModeratorStatus() = 0;
    virtual void setWalletSnapshot(const WalletSnapshot& wallet) = 0;

    // Second wave.
    [[nodiscard]] virtual QCoro::Task<void> loadProfileContent() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadStories() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadStoryHighlights() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadChannelPosts() = 0;

    // Enrichment.
    [[nodiscard]] virtual QCoro::Task<void> loadNotifications() = 0;
    // The account refresh's form: signed out it clears the list and paging
    // without a request.
    [[nodiscard]] virtual QCoro::Task<void> loadNotificationsGuarded() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadAds() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadNativeAds() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadWalletTransactions() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadInsights() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadCreatorStudio() = 0;

    // Logout: both clip feed modes back to "for_you".
    virtual void resetShortFeedModes() = 0;

    // ---- feed refresh ----
    [[nodiscard]] virtual bool feedLoadFailed() const = 0;
    // "for_you" or "following".
    [[nodiscard]] virtual QString shortFeedMode() const = 0;
    // The account the running clip-feed load works for, if one runs.
    [[nodiscard]] virtual std::optional<AppAccountBoundary> shortFeedLoadBoundary() const = 0;
    // Catalog scope → cursor of its next page.
    [[nodiscard]] virtual QMap<QString, QString> catalogNextCursors() const = 0;

    // ---- the blocking purge and the trash ----
    // Home feed, vesk timeline and personal page, catalog.
    virtual void filterPosts(const std::function<bool(const PostItem&)>& keep) = 0;
    // Clips feed, vesk and personal-page clips, catalog clips.
    virtual void filterClips(const std::function<bool(const ShortItem&)>& keep) = 0;
    virtual void filterStories(const std::function<bool(const StoryItem&)>& keep) = 0;
    virtual void filterStoryHighlights(const std::function<bool(const StoryHighlightItem&)>& keep) = 0;
    virtual void filterChannelPosts(const std::function<bool(const CreatorChannelPostItem&)>& keep) = 0;
    // A restored post: its id and "post:" key leave the deletion marks, and
    // a remembered placement puts it back where it was.
    virtual void liftPostDeletion(const QString& postId) = 0;

    // ---- shared links: what a link to a publication points to ----
    // From loaded content or fetched; none when it does not exist or the
    // viewer may not see it. A repost id means the post as seen through that
    // repost. Other failures (TolvaneApiException) pass on.
    [[nodiscard]] virtual QCoro::Task<std::optional<PostItem>> resolveSharedPost(QString id, QString repostId) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<ShortItem>> resolveSharedShort(QString id, QString repostId) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<StoryItem>> resolveSharedStory(QString id) = 0;

    // ---- what the root needs around the background ----
    // Switches the notification pulse, the realtime connection and the sync
    // pulse off but keeps their counters and stamps, so that
    // startNotificationPulse continues where they stopped; never fails.
    virtual void pauseNotificationPulse() = 0;
    // Reloads the native ads when they are due (the content part decides, at
    // most one attempt per 15 s) and joins a load in flight; `force` asks for
    // a reload whatever their age. Does nothing without a session token.
    [[nodiscard]] virtual QCoro::Task<void> ensureFreshNativeAds(bool force) = 0;
    [[nodiscard]] QCoro::Task<void> ensureFreshNativeAds() { return ensureFreshNativeAds(false); }
};

} // namespace vesk
