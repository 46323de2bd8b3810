#pragma once

#include "core/api/upload/multipart_types.h"
#include "core/json/json_value.h"
#include "core/models/creator_channel_post_item.h"
#include "core/models/creator_studio_items.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/state/content/app_state_clip_lists.h"
#include "core/models/live_stream_item.h"
#include "core/models/native_ad_items.h"
#include "core/models/saved_collection_info.h"
#include "core/models/vesk_admin_items.h"
#include "core/state/content/app_state_content.h"
#include "core/state/content/live_state_fence.h"
#include "core/state/content/recommendation_events.h"
#include "core/state/content/revised_list.h"
#include "core/state/content/story_feed_state.h"
#include "core/util/async/timer_source.h"

#include "core/util/async/keyed_flights.h"
#include "core/util/async/shared_task.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>

namespace vesk {

class AppStateChat;
class PublicationAttempt;
class AppStateCommunity;
class ChatThread;
class TrashItem;
class ModerationRights;
class RecommendationClient;
class VeskReadingState;
class AppStateVesks;
class JsonObject;
struct CatalogSearchPage;
class StateHost;
class TolvaneApi;
class TolvaneUser;

// One page of a vesk's timeline: the content keys it read ("post:",
// "short:", "channel_post:" + id) in the answer's order, each once.
struct VeskTimelinePage {
    QStringList keys;
    bool hasMore = false;
};

// One page of a vesk's clips and the cursor of the next, if any.
struct VeskClipsPage {
    QList<ShortItem> items;
    std::optional<QString> nextCursor;
};

// One page of the viewer's own, liked or saved clips.
struct PersonalShortPage {
    QList<ShortItem> items;
    qint64 nextOffset = 0;
    QString nextCursor;
    bool hasMore = false;
};

// One page of the story archive.
struct StoryArchivePage {
    bool hasMore = false;
    QList<StoryItem> items;
    QString nextCursor;
};

// A new story: a caption, an image or a video, or a repost of a post or
// clip ("post" or "short" with its id).
struct StoryDraft {
    QString caption{};
    AdDisclosure adDisclosure{};
    std::shared_ptr<PublicationAttempt> attempt{};
    QString audience{};
    std::optional<QString> veskId{};
    std::optional<QString> imagePath{};
    bool reactionsEnabled = true;
    bool repliesEnabled = true;
    QString sharedContentId{};
    QString sharedContentKind{};
    std::optional<QString> videoPath{};
};

// What a post edit changes; a field left none stays as it is.
struct PostEdit {
    std::shared_ptr<PublicationAttempt> attempt{};
    std::optional<QString> title{};
    std::optional<QString> text{};
    std::optional<QStringList> imagePaths{};
    QStringList videoPaths{};
    std::optional<QString> linkUrl{};
    bool clearLink = false;
    std::optional<AdDisclosure> adDisclosure{};
    std::optional<QString> audience{};
    std::optional<QString> status{};
    std::optional<Instant> scheduledAt{};
    // The composer's other settings, sent as they are.
    JsonObject settings{};
};

// A post change as multipart text fields: null left out, maps as JSON,
// lists joined with ",", nothing trimmed, so an emptied field is sent empty.
[[nodiscard]] MultipartFields postUpdateMultipartFields(const JsonObject& fields);

// What a clip edit changes; a field left none stays as it is.
struct ShortEdit {
    std::shared_ptr<PublicationAttempt> attempt{};
    std::optional<bool> commentsEnabled{};
    std::optional<QString> coverPath{};
    std::optional<ShortItem> fallbackShort{};
    bool removeCover = false;
    JsonObject settings{};
    // Sent as the caption.
    std::optional<QString> title{};
    std::optional<QString> videoPath{};
};

// Topics from a list, or from a comma-separated text; blanks dropped.
[[nodiscard]] QStringList settingsStringList(const JsonValue& value);

// How the service took one ad event.
enum class NativeAdEventOutcome { accepted, rejected, retryableFailure };

// A post's key among the deletion marks: "post-repost:" and the whole
// trimmed repost id, else "post:" and the id.
[[nodiscard]] QString postPublicationKey(const PostItem& post);

// "/vesks/" + the vesk's trimmed id (else its slug) as one encoded path
// segment + `suffix` (which begins with "/"); none without either.
[[nodiscard]] std::optional<QString> veskContentPath(const VeskItem& vesk, const QString& suffix);

// The content part of the state: it holds the post, clip, story and
// channel-post lists, the deletion marks and the feed flags, and loads the
// home feed and the clip feeds. Each load captures the account (and, where
// loads of one kind overlap, a generation and the mode) and applies its
// answer only while all of them are unchanged. Event loop only.
class ContentPart final : public QObject, public AppStateContent {
public:
    ContentPart(StateHost& host, const AppStateVesks& vesks, QObject* parent = nullptr);
    ~ContentPart() override;

    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] AppStateClipLists& clipLists() override { return m_clips; }
    [[nodiscard]] const AppStateClipLists& clips() const noexcept { return m_clips; }
    void pruneDeletedPostCopies() override;
    void applyReportedContentVisibility() override;
    void scheduleStoryExpiry() override;
    void cancelStoryExpiry() override;
    void startNotificationPulse() override;
    void stopNotificationPulse() override;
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
    [[nodiscard]] QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) override;
    [[nodiscard]] QCoro::Task<void> loadAds() override;
    [[nodiscard]] QCoro::Task<void> loadNativeAds() override;
    [[nodiscard]] QCoro::Task<void> loadWalletTransactions() override;
    [[nodiscard]] QCoro::Task<void> loadInsights() override;
    [[nodiscard]] QCoro::Task<void> loadCreatorStudio() override;
    void resetShortFeedModes() override;

    [[nodiscard]] bool feedLoadFailed() const override { return m_homeFeedUnavailable; }
    [[nodiscard]] QString shortFeedMode() const override { return m_shortFeedMode; }
    [[nodiscard]] std::optional<AppAccountBoundary> shortFeedLoadBoundary() const override
    {
        return m_shortFeedLoadingBoundary;
    }
    [[nodiscard]] QMap<QString, QString> catalogNextCursors() const override { return m_catalogCursors; }

    void filterPosts(const std::function<bool(const PostItem&)>& keep) override;
    void filterClips(const std::function<bool(const ShortItem&)>& keep) override;
    void filterStories(const std::function<bool(const StoryItem&)>& keep) override;
    void filterStoryHighlights(const std::function<bool(const StoryHighlightItem&)>& keep) override;
    void filterChannelPosts(const std::function<bool(const CreatorChannelPostItem&)>& keep) override;
    void liftPostDeletion(const QString& postId) override;

    [[nodiscard]] QCoro::Task<std::optional<PostItem>> resolveSharedPost(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<ShortItem>> resolveSharedShort(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<StoryItem>> resolveSharedStory(QString id) override;
    // `refresh` asks the service although the feed holds the story.
    [[nodiscard]] QCoro::Task<std::optional<StoryItem>> resolveSharedStory(QString id, bool refresh);
    // Without `updateFeed` no list changes.
    [[nodiscard]] QCoro::Task<std::optional<ShortItem>> resolveSharedShort(QString id, QString repostId,
                                                                           bool updateFeed);
    [[nodiscard]] QCoro::Task<std::optional<PostItem>> resolveSharedPost(QString id, QString repostId,
                                                                         bool updateFeed);
    void pauseNotificationPulse() override;
    [[nodiscard]] QCoro::Task<void> ensureFreshNativeAds(bool force) override;
    using AppStateContent::ensureFreshNativeAds;

    // ---- the story feed ----
    // The current account's record of local story actions; a new, empty one
    // after an account switch.
    StoryFeedState& storyCollection();
    void setStories(QList<StoryItem> stories) { m_stories = std::move(stories); }
    [[nodiscard]] bool hasSeenStory(const StoryItem& story);
    [[nodiscard]] bool hasUnseenStories(const QList<StoryItem>& stories);
    [[nodiscard]] bool hasLikedStory(const StoryItem& story);
    [[nodiscard]] bool isStoryLocallyHidden(const StoryItem& story) const;
    [[nodiscard]] QList<StoryItem> activeStoriesForUser(const TolvaneUser& user) const;
    [[nodiscard]] const std::optional<Instant>& storyExpiryDeadline() const noexcept { return m_storyExpiryDeadline; }
    [[nodiscard]] bool storyExpiryArmed() const { return m_storyExpiryTimer.isPending(); }
    // Whether anyone listens to the state (AppState wires it); the expiry
    // timer runs only then.
    void setListenerQuery(std::function<bool()> listening) { m_hasListeners = std::move(listening); }

    // ---- notification pages ----
    // The first page of "all"; signed out, `guarded` clears the list and its
    // paging without a request.
    [[nodiscard]] QCoro::Task<void> loadNotificationsGuarded() override;
    // The next page when one may exist and no load runs.
    [[nodiscard]] QCoro::Task<void> loadMoreNotifications();
    // Only the latest load applies its answer; rows added meanwhile by the
    // pulses survive a first page.
    [[nodiscard]] QCoro::Task<void> loadNotificationPage(QString category = QStringLiteral("all"),
                                                         QString cursor = {}, QString headAnchor = {},
                                                         qint64 offset = 0);
    // A pulse of 12 or more rows without the known head leaves a gap that a
    // head-anchored load fills.
    [[nodiscard]] QCoro::Task<void> reconcileNotificationPulseHead(JsonObject answer, QString knownHeadId);
    [[nodiscard]] QCoro::Task<void> drainNotificationHeadGap();
    [[nodiscard]] const QString& notificationCategory() const noexcept { return m_notificationCategory; }
    [[nodiscard]] bool notificationsLoading() const noexcept { return m_notificationsLoading; }
    [[nodiscard]] const QString& notificationPageError() const noexcept { return m_notificationPageError; }
    [[nodiscard]] bool notificationsHasMore() const noexcept { return m_notificationsHasMore; }
    [[nodiscard]] qint64 notificationsOffset() const noexcept { return m_notificationsOffset; }
    [[nodiscard]] const QString& notificationsNextCursor() const noexcept { return m_notificationsNextCursor; }
    [[nodiscard]] const QString& notificationHeadGapAnchor() const noexcept { return m_notificationHeadGapAnchor; }
    // What refuses a pulse start beyond a session and the lock: the first
    // profile not loaded yet, a legal access denial (AppState wires it).
    void setPulseRefusal(std::function<bool()> refused) { m_pulseRefused = std::move(refused); }

    // ---- moderation ----
    // The rights the answers fill (AppState's; wired before any call).
    void setModerationRights(ModerationRights* rights) { m_moderation = rights; }
    // Its "comment_restriction"; true when the restriction's end changed. An
    // answer checked before the newest applied one changes nothing.
    bool applyCommentRestriction(const JsonObject& answer);
    // Restriction, permissions and expiry; true when anything changed.
    bool applyPlatformModeratorStatus(const JsonObject& status);
    // Emits when changed; failures reach the caller.
    [[nodiscard]] QCoro::Task<void> refreshCommentRestriction();
    // The restriction page of a comment thread; empty after a switch or for
    // a kind or id that cannot stand in a path.
    [[nodiscard]] QCoro::Task<JsonObject> commentRestrictionHistory(QString kind, QString id, qint64 offset);
    // Restricts, or revokes `restrictionId`; failures reach the caller.
    [[nodiscard]] QCoro::Task<void> moderateCommentRestriction(QString kind, QString id, qint64 durationSeconds,
                                                               QString reason, std::optional<QString> restrictionId);
    // A moderator decision; false with the error text set when refused or
    // failed, false without a word after an account switch.
    [[nodiscard]] QCoro::Task<bool> platformModerateTarget(QString kind, QString targetId, QString action,
                                                           QString reason);
    [[nodiscard]] const std::optional<Instant>& commentRestrictionCheckedAt() const noexcept
    {
        return m_commentRestrictionCheckedAt;
    }
    [[nodiscard]] bool commentRestrictionTimerArmed() const { return m_commentRestrictionTimer.isPending(); }
    void cancelCommentRestrictionTimer() { m_commentRestrictionTimer.cancel(); }

    // ---- story highlights and the archive ----
    // The active vesk's highlights; each change applies only while the
    // account and the active vesk stay those it started with.
    [[nodiscard]] QCoro::Task<bool> createStoryHighlight(QStringList storyIds, QString title);
    [[nodiscard]] QCoro::Task<bool> updateStoryHighlight(StoryHighlightItem highlight, QString title);
    [[nodiscard]] QCoro::Task<bool> deleteStoryHighlight(StoryHighlightItem highlight);
    [[nodiscard]] QCoro::Task<bool> restoreDeletedStoryHighlight(StoryHighlightItem highlight);
    // Fails with "stale_auth_context" when the account or the active vesk
    // changed meanwhile; other failures pass on.
    [[nodiscard]] QCoro::Task<StoryArchivePage> loadStoryArchivePage(QString cursor);
    [[nodiscard]] bool highlightScopeCurrent(const AppAccountBoundary& boundary, const QString& veskId) const;
    [[nodiscard]] const RevisedList<StoryHighlightItem>& storyHighlights() const noexcept { return m_highlights; }
    [[nodiscard]] qint64 storyHighlightsGeneration() const noexcept { return m_storyHighlightsGeneration; }
    // The trash's restore (AppState wires it).
    void setTrashRestorer(std::function<QCoro::Task<bool>(TrashItem)> restore) { m_restoreTrash = std::move(restore); }

    // ---- the saved organizer ----
    // Collections, saved posts and clips with their tags; a failure keeps
    // what was shown and sets the error text.
    [[nodiscard]] QCoro::Task<void> loadSavedOrganizer();
    // Each answer applies only while the account it was sent for is
    // current; failures set the error text.
    [[nodiscard]] QCoro::Task<std::optional<SavedCollectionInfo>> createSavedCollection(QString title);
    [[nodiscard]] QCoro::Task<bool> updateSavedCollection(SavedCollectionInfo collection, QString title);
    [[nodiscard]] QCoro::Task<bool> deleteSavedCollection(SavedCollectionInfo collection);
    [[nodiscard]] QCoro::Task<bool> setSavedCollectionItem(QString collectionId, QString contentId, bool add,
                                                           QString kind);
    [[nodiscard]] QCoro::Task<bool> updateSavedTags(QString contentId, QString kind, QStringList tags);
    [[nodiscard]] const QList<SavedCollectionInfo>& savedCollections() const noexcept { return m_savedCollections; }
    [[nodiscard]] const QMap<QString, QStringList>& savedTags() const noexcept { return m_savedTags; }

    // ---- vesk suggestions ----
    // The vesk's queue after a first or a further page; none when nothing
    // was loaded. Format failures fail like service ones.
    [[nodiscard]] QCoro::Task<std::optional<QList<VeskPostSuggestionItem>>> loadVeskSuggestions(VeskItem vesk,
                                                                                              bool append = false);
    void readVeskSuggestionCounts(const QString& veskId, const JsonObject& answer,
                                  const std::optional<QList<VeskPostSuggestionItem>>& rows = std::nullopt);
    [[nodiscard]] QCoro::Task<void> loadVeskSuggestionCounts(VeskItem vesk);
    [[nodiscard]] QCoro::Task<bool> reviewVeskSuggestion(VeskItem vesk, VeskPostSuggestionItem suggestion,
                                                         QString action, QString response);
    // Throws FormatError "Invalid suggestion response" unless the answer's
    // suggestion is of this vesk (and has `expectedId`).
    [[nodiscard]] VeskPostSuggestionItem validatedVeskSuggestion(const JsonObject& answer, const QString& veskId,
                                                                 const std::optional<QString>& expectedId) const;
    void applyVeskSuggestion(const VeskPostSuggestionItem& suggestion);
    [[nodiscard]] QCoro::Task<bool> submitVeskSuggestion(VeskItem vesk, QString caption, QString link, QString title);
    // The vesk's inbox as a chat thread, put into the chat inbox; none when
    // the answer is not this vesk's inbox.
    [[nodiscard]] QCoro::Task<std::optional<ChatThread>> openVeskInbox(VeskItem vesk);
    [[nodiscard]] QList<VeskPostSuggestionItem> veskSuggestionsOf(const QString& veskId) const;
    [[nodiscard]] std::optional<qint64> veskSuggestionPendingCount(const QString& veskId) const;
    [[nodiscard]] std::optional<qint64> veskSuggestionTotalCount(const QString& veskId) const;

    // ---- native ads ----
    // The usable ads of "feed_posts", "vesk_feed" or "shorts"; none while
    // the placement is off.
    [[nodiscard]] QList<NativeAdItem> nativeAdsFor(const QString& placement) const;
    // Verified, with an ERID contract, fresh 20 s from now and not rejected.
    [[nodiscard]] bool isNativeAdDeliveryUsable(const NativeAdItem& ad) const;
    [[nodiscard]] QCoro::Task<NativeAdEventOutcome> recordNativeAdEventOutcome(NativeAdItem ad, QString action,
                                                                               qint64 visibleMs = 0,
                                                                               qint64 foregroundMs = 0);
    [[nodiscard]] QCoro::Task<bool> recordNativeAdEvent(NativeAdItem ad, QString action, qint64 visibleMs = 0,
                                                        qint64 foregroundMs = 0);
    // A fresh ad delivery for the clip; none when refused, too soon or failed.
    [[nodiscard]] QCoro::Task<std::optional<ShortItem>> refreshShortAdDelivery(QString clipId);
    [[nodiscard]] const NativeAdDeliveryConfig& nativeAdConfig() const noexcept { return m_nativeAdConfig; }
    [[nodiscard]] const std::optional<Instant>& nativeAdsLoadedAt() const noexcept { return m_nativeAdsLoadedAt; }

    // ---- recommendation feedback ----
    // True when the state's recommendation client accepted and delivered the
    // event; a signed-out viewer or a missing or "local-" id gives false at
    // once.
    [[nodiscard]] QCoro::Task<bool> recordRecommendationEvent(QString contentKind, QString eventType, QString objectId,
                                                              QString requestId, QString surface,
                                                              RecommendationEventExtras extras = {});
    // A "view" of `visibleMs`, and with a request id an "impression" in the
    // same batch.
    [[nodiscard]] QCoro::Task<bool> recordRecommendationExposure(QString candidateSource, QString contentKind,
                                                                 QString objectId, std::optional<qint64> position,
                                                                 QString requestId, QString surface,
                                                                 qint64 visibleMs,
                                                                 RecommendationExposureExtras extras = {});
    // The state's client (AppState wires it).
    void setRecommendationClient(std::function<RecommendationClient&()> client)
    {
        m_recommendationClient = std::move(client);
    }

    // ---- the home feed and the clip feeds ----
    // The clip feed of the selected mode; true when a list was applied.
    [[nodiscard]] QCoro::Task<bool> loadShortFeed(std::optional<OneShot<void>> veskMetadataReady);
    // "following", else "for_you"; a failed load puts mode and list back.
    [[nodiscard]] QCoro::Task<void> setShortFeedMode(QString mode);
    // The clips of both modes with a repost after every third clip.
    [[nodiscard]] QList<ShortItem> homeClips() const;
    // Fresher copies of these clips reach every clip list.
    void rememberShortPublications(const QList<ShortItem>& clips);

    [[nodiscard]] const RevisedList<PostItem>& posts() const override { return m_posts; }
    [[nodiscard]] const RevisedList<PostItem>& veskPosts() const override { return m_veskPosts; }
    [[nodiscard]] const RevisedList<PostItem>& catalogPosts() const override { return m_catalogPosts; }
    [[nodiscard]] const RevisedList<StoryItem>& stories() const override { return m_stories; }
    [[nodiscard]] const RevisedList<ShortItem>& homeShortReposts() const noexcept { return m_homeShortReposts; }
    [[nodiscard]] const std::optional<RevisedList<ShortItem>>& homeClipsForYou() const noexcept
    {
        return m_homeClipsForYou;
    }
    [[nodiscard]] const RevisedList<ShortItem>& homeClipsFollowing() const noexcept { return m_homeClipsFollowing; }
    [[nodiscard]] int recentUnseenHours() const noexcept { return m_recentUnseenHours; }
    [[nodiscard]] bool homeFeedUnavailable() const noexcept { return m_homeFeedUnavailable; }
    [[nodiscard]] const QString& loadedShortFeedMode() const noexcept { return m_loadedShortFeedMode; }
    [[nodiscard]] const QSet<QString>& deletedPostIds() const noexcept { return m_deletedPostIds; }
    [[nodiscard]] const QSet<QString>& deletedPostKeys() const noexcept { return m_deletedPostKeys; }
    [[nodiscard]] qint64 shortsLoadGeneration() const noexcept { return m_shortsLoadGeneration; }
    [[nodiscard]] qint64 homeCompanionClipsGeneration() const noexcept { return m_homeCompanionClipsGeneration; }

    // ---- vesk pages ----
    // A vesk's posts and clips, not stored; another vesk than a personal
    // page shows only public, recommendable content. Failures pass on.
    [[nodiscard]] QCoro::Task<QList<PostItem>> fetchVeskPosts(VeskItem vesk);
    [[nodiscard]] QCoro::Task<VeskClipsPage> fetchVeskClipsPage(VeskItem vesk, std::optional<QString> cursor = {},
                                                                int limit = 36, bool publicOnly = false);
    [[nodiscard]] QCoro::Task<QList<ShortItem>> fetchVeskShorts(VeskItem vesk);
    // "mine", "liked" or "saved" (any case, blanks around); other modes and
    // a signed-out state give the empty page without a request.
    [[nodiscard]] QCoro::Task<PersonalShortPage> loadPersonalShortsPage(QString mode, QString veskId, QString cursor,
                                                                        qint64 offset);
    [[nodiscard]] const RevisedList<CreatorChannelPostItem>& channelPosts() const override { return m_channelPosts; }
    [[nodiscard]] qint64 channelPostsGeneration() const noexcept { return m_channelPostsGeneration; }

    // ---- live streams ----
    // The active streams; a stream whose local state changed while the list
    // loaded keeps its local copy. Only the newest load applies; never
    // fails, and does not notify.
    [[nodiscard]] QCoro::Task<void> loadLiveStreams();
    // The chat port whose connection status times the list's request.
    void setChatPort(AppStateChat* chat) { m_chat = chat; }
    // The stream's fence for the current account, installed when missing.
    std::shared_ptr<LiveStateFence> liveFence(const QString& streamId);
    // `fence` is still the stream's, no write runs and its revision holds.
    [[nodiscard]] bool liveReadCurrent(const QString& streamId, const std::shared_ptr<LiveStateFence>& fence,
                                       qint64 revision) const;
    void filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep);
    void setLiveStreams(QList<LiveStreamItem> streams) { m_liveStreams = std::move(streams); }
    [[nodiscard]] const RevisedList<LiveStreamItem>& liveStreams() const override { return m_liveStreams; }
    [[nodiscard]] qint64 liveStreamsLoadGeneration() const noexcept { return m_liveStreamsLoadGeneration; }
    [[nodiscard]] const LiveStateFences& liveStateFences() const noexcept { return m_liveStateFences; }
    [[nodiscard]] const QString& liveStatusMessage() const noexcept { return m_liveStatusMessage; }
    void setLiveStatusMessage(QString message) { m_liveStatusMessage = std::move(message); }

    // ---- the catalog ----
    // A new paging generation: no cursors, neither flag.
    void resetCatalogPagination();
    // The page's posts and clips (after the held ones with `append`) and the
    // cursors of its scopes; on a tail, a cursor that came back unchanged
    // ends its scope.
    void applyCatalogPage(const JsonObject& page, bool append);
    // The next tail page; failures only set catalogMoreFailed.
    [[nodiscard]] QCoro::Task<void> loadMoreCatalog();
    // One page of a catalog search; every failure reaches the caller.
    [[nodiscard]] QCoro::Task<CatalogSearchPage> searchCatalogPage(QString query, QString scope,
                                                                   std::optional<QString> cursor);
    // Whether the feed refresh is loading the catalog (AppState wires it).
    void setCatalogRefreshQuery(std::function<bool()> running) { m_catalogRefreshRunning = std::move(running); }
    [[nodiscard]] bool catalogLoadingMore() const noexcept { return m_catalogLoadingMore; }
    [[nodiscard]] bool catalogMoreFailed() const noexcept { return m_catalogMoreFailed; }
    [[nodiscard]] qint64 catalogRevision() const noexcept { return m_catalogRevision; }
    [[nodiscard]] qint64 catalogPaginationGeneration() const noexcept { return m_catalogPaginationGeneration; }

    // ---- vesk timelines, statistics and similar posts ----
    // A page of the vesk's timeline: from the stored next position unless
    // `offset` says otherwise, offset 0 (or an anchor) starting afresh and
    // cutting off older loads of that vesk ("stale_auth_context"). Identical
    // requests share one load. Request failures pass on.
    [[nodiscard]] QCoro::Task<VeskTimelinePage> loadVeskTimelinePage(VeskItem vesk, QString anchorId = {},
                                                                     QString anchorType = {}, int limit = 48,
                                                                     std::optional<qint64> offset = std::nullopt);
    [[nodiscard]] bool veskTimelineHasMore(const QString& veskId) const;
    [[nodiscard]] bool veskTimelineLoaded(const QString& veskId) const;
    [[nodiscard]] std::optional<qint64> veskTimelinePublicationCount(const QString& veskId) const;
    // The vesk's counters into veskStats; never fails.
    [[nodiscard]] QCoro::Task<void> loadVeskStats(VeskItem vesk);
    [[nodiscard]] const QHash<QString, QHash<QString, qint64>>& veskStats() const noexcept { return m_veskStats; }
    // Up to 8 posts like this one; a failure becomes the error text.
    [[nodiscard]] QCoro::Task<QList<PostItem>> loadSimilarPosts(QString postId);
    // Never fails.
    [[nodiscard]] QCoro::Task<void> updatePostReadingProgress(QString postId, int percent);
    // The reader's position in the vesk; the empty state on any failure or
    // after a switch. Read keys are "type:id", at most 64 sent.
    [[nodiscard]] QCoro::Task<VeskReadingState> loadVeskReadingState(VeskItem vesk);
    [[nodiscard]] QCoro::Task<VeskReadingState> updateVeskReadingState(VeskItem vesk, QStringList readKeys,
                                                                       QString resumeId, QString resumeType);

    // ---- the viewer's vesk ----
    // The known vesks that may be recommended, most subscribers first.
    [[nodiscard]] QList<VeskItem> recommendableVesks() const;
    // See active_vesk_rules.h; the vesks are the vesk part's.
    [[nodiscard]] bool requireActiveVesk(const QString& actionLabel, const std::optional<QString>& veskId,
                                         const QString& permission);
    [[nodiscard]] JsonObject withActiveVesk(const JsonObject& body) const;

    // ---- video progress ----
    // Keeps the newest values per video and runs one request loop per
    // video, repeated while newer values arrived; ends with that loop.
    // Service errors are swallowed; another account stops the loop.
    [[nodiscard]] QCoro::Task<void> saveVideoProgress(QString videoId, qint64 durationMs, qint64 positionMs,
                                                      qint64 watchedMs);

    // ---- creator loads ----
    // Each works for `boundary` (the account current now when none is
    // given) and drops an answer that arrives after a switch; `api` is the
    // caller's view, else the state's client. None fails or notifies.
    [[nodiscard]] QCoro::Task<void> loadCreatorStudioFor(std::optional<AppAccountBoundary> boundary,
                                                         std::shared_ptr<TolvaneApi> api);
    [[nodiscard]] QCoro::Task<void> loadInsightsFor(std::optional<AppAccountBoundary> boundary,
                                                    std::shared_ptr<TolvaneApi> api);
    [[nodiscard]] QCoro::Task<void> loadAdsFor(std::optional<AppAccountBoundary> boundary,
                                               std::shared_ptr<TolvaneApi> api);
    [[nodiscard]] const CreatorInsights& creatorInsights() const noexcept { return m_creatorInsights; }
    [[nodiscard]] const WalletSnapshot& wallet() const noexcept { return m_wallet; }

    // ---- every copy of one publication ----
    // `change` applied to each post with that id in the post lists (each
    // list replaced only when it held one); no notification.
    void updatePostCopies(const QString& postId, const std::function<PostItem(const PostItem&)>& change);
    // The same for clips, the remembered and home clip lists included.
    void updateShortCopies(const QString& clipId, const std::function<ShortItem(const ShortItem&)>& change);
    // The counters and viewer flags of an action's answer on every copy: the
    // copies of `repostId` take likes, views and liked; the post's own
    // copies take the reposts; then notifies.
    void applyPostMetrics(const QString& postId, const JsonObject& answer, const QString& repostId = {});
    void applyShortMetrics(const QString& clipId, const JsonObject& answer, const QString& repostId = {},
                           std::optional<bool> likedOverride = std::nullopt, bool updateLikes = true);

    // ---- reports ----
    // True when the service accepted the report; inputs outside the limits
    // send nothing. The target leaves every list at once and stays hidden
    // for this account across restarts.
    [[nodiscard]] QCoro::Task<bool> reportContent(QString kind, QString targetId, bool blockAuthor,
                                                  QString copyrightScope, QString description,
                                                  QString messageExcerpt, QString reason);
    void hideReportedContent(const QString& kind, const QString& id);
    // Takes one target out of the lists it can stand in; no notification.
    void removeHiddenReportedContent(const QString& kind, const QString& id);
    // Reported comments (prefix → ids) and reported authors leave the shown
    // comments and the collections; no notification.
    void removeHiddenComments(const QMap<QString, QSet<QString>>& commentIdsByPrefix,
                              const QSet<QString>& authorIds);
    [[nodiscard]] std::optional<TolvaneUser> reportTargetAuthor(const QString& kind, const QString& id) const;
    void removeHomeClips(const std::function<bool(const ShortItem&)>& remove);
    void saveReportedContentPrefs();
    [[nodiscard]] const QMap<QString, QSet<QString>>& reportedContentHidden() const noexcept
    {
        return m_reportedContentHidden;
    }
    // Kind → ids a vesk manager hid in this run; hidden like reports.
    [[nodiscard]] QMap<QString, QSet<QString>>& hiddenPublications() noexcept { return m_hiddenPublications; }
    // What blocking a reported author does beyond the content lists: the
    // purge everywhere and the block list (AppState wires it).
    void setBlockedAuthorHandler(std::function<void(const TolvaneUser&)> handler)
    {
        m_blockedAuthor = std::move(handler);
    }
    // The comment collections that reported comments and authors leave.
    void setCommunity(AppStateCommunity* community) { m_community = community; }

    // ---- post publishing ----
    // Publishes a post (published, draft or scheduled by fields "status")
    // to the target vesk (the active one when none): an optimistic copy at
    // once, one POST with a publication operation id, then the service's
    // post in its place; true when the service confirmed it.
    [[nodiscard]] QCoro::Task<bool> addPost(QString caption, std::optional<QString> veskId, JsonObject fields,
                                            std::shared_ptr<PublicationAttempt> attempt = {},
                                            QStringList imagePaths = {}, QStringList videoPaths = {});
    // Reloads the creator studio (and the insights) after a publication changed.
    [[nodiscard]] QCoro::Task<void> refreshShortStudioAfterMutation(AppAccountBoundary boundary,
                                                                    std::shared_ptr<TolvaneApi> api,
                                                                    bool includeInsights = false);
    [[nodiscard]] const RevisedList<PostItem>& draftPosts() const noexcept { return m_draftPosts; }

    // ---- post editing ----
    // A "local-" post is changed here only; else a JSON PATCH, or a
    // multipart one with an operation id when files are attached.
    [[nodiscard]] QCoro::Task<bool> updatePost(QString postId, std::optional<bool> commentsEnabled, PostItem post,
                                               PostEdit edit = {});
    // The post in front of the lists of its status, out of the others.
    void storePostLifecycle(const PostItem& post);
    [[nodiscard]] QCoro::Task<QList<PostItem>> loadPostDrafts(VeskItem vesk);

    // ---- clip publishing and editing ----
    // The clip appears once the service confirmed it; no optimistic copy.
    [[nodiscard]] QCoro::Task<bool> addShort(QString caption, QString videoPath, std::optional<QString> posterPath,
                                             JsonObject fields, std::shared_ptr<PublicationAttempt> attempt = {},
                                             std::optional<QString> veskId = std::nullopt);
    [[nodiscard]] QCoro::Task<bool> updateShort(QString clipId, ShortEdit edit);
    [[nodiscard]] bool canEditShort(const ShortItem& clip) const;

    // ---- story actions ----
    // Marks it seen at once (a fresh view of another's story counts once),
    // then tells the service; failures are ignored.
    [[nodiscard]] QCoro::Task<void> markStoryViewed(QString id);
    [[nodiscard]] QCoro::Task<bool> replyToStory(QString id, QString message, QString reaction);
    [[nodiscard]] QCoro::Task<bool> saveStoryAudience(QString id, QString audience);
    // Gone from the list at once; back newest-first when the service refuses
    // (a 404 counts as deleted).
    [[nodiscard]] QCoro::Task<bool> deleteStory(QString id);
    [[nodiscard]] QCoro::Task<bool> restoreDeletedStory(StoryItem story);
    [[nodiscard]] QCoro::Task<bool> createStory(StoryDraft draft);
    void setDraftPosts(QList<PostItem> posts) { m_draftPosts = std::move(posts); }

    // ---- deletion with undo ----
    // The whole post, or only its repost publication when it is one: every
    // copy leaves the lists at once and comes back where it stood when the
    // service refuses. A second deletion of the same key joins the first.
    [[nodiscard]] QCoro::Task<bool> deletePostPublication(PostItem post);
    [[nodiscard]] QCoro::Task<bool> deletePostSelection(QString postId, std::optional<QString> publicationKey = {},
                                                        std::optional<QString> repostId = {});
    // Out of the trash and back at its old places; never across accounts.
    [[nodiscard]] QCoro::Task<bool> restoreDeletedPost(PostItem post);
    [[nodiscard]] bool holdsPostPlacement(const QString& key) const { return m_deletedPostPlacements.contains(key); }
    // The same for clips; each call sends its own request.
    [[nodiscard]] QCoro::Task<bool> deleteShortPublication(ShortItem clip);
    [[nodiscard]] QCoro::Task<bool> deleteShortSelection(QString clipId, std::optional<QString> publicationKey,
                                                         std::optional<QString> repostId);
    // Back with the given clip's content at its old places.
    [[nodiscard]] QCoro::Task<bool> restoreDeletedShort(ShortItem clip);
    [[nodiscard]] bool holdsShortPlacement(const QString& key) const { return m_deletedShortPlacements.contains(key); }
    void setPosts(QList<PostItem> posts) { m_posts = std::move(posts); }
    void setHomeClips(std::optional<QList<ShortItem>> forYou, QList<ShortItem> following)
    {
        m_homeClipsForYou.reset();
        if (forYou) {
            m_homeClipsForYou.emplace();
            *m_homeClipsForYou = std::move(*forYou);
        }
        m_homeClipsFollowing = std::move(following);
    }

    // ---- likes, saves and pins ----
    // Every copy changes at once; of overlapping toggles of one publication
    // the latest decides, and a failure that is still the latest puts the
    // old state back. False after an account switch: nothing is applied.
    // `shown` is the post as the caller shows it, liked through the opened
    // posts when no list holds it.
    [[nodiscard]] QCoro::Task<bool> likePost(QString postId, PostItem shown, QString repostId = {});
    [[nodiscard]] QCoro::Task<bool> likeShort(QString clipId, QString repostId = {});
    [[nodiscard]] QCoro::Task<bool> togglePostSaved(QString postId);
    [[nodiscard]] QCoro::Task<bool> toggleShortSaved(QString clipId);
    [[nodiscard]] QCoro::Task<bool> setPostPinned(QString postId, bool pinned);

    // ---- reposts ----
    // A pending copy in front of the post lists at once, then the service's
    // repost in its place, or nothing when refused. A repost of a repost
    // names that repost as its source.
    [[nodiscard]] QCoro::Task<bool> repostPostToVesk(PostItem post, QString veskId, QString comment);
    [[nodiscard]] std::optional<VeskItem> repostDestinationVesk(const QString& veskId) const;
    // None for a post that is no repost; none with the error text set for
    // one that is still pending or has no usable id or vesk.
    [[nodiscard]] std::optional<RepostSource> selectRepostSource(const QString& repostId, const VeskItem* vesk,
                                                                 const QString& repostText);
    [[nodiscard]] QCoro::Task<void> refreshRepostDestination(VeskItem vesk);

    // ---- not interested ----
    // Out of the recommendation surface that showed it at once, then the
    // service's hide preference; a refusal puts those lists back as they
    // were. Local ids and a signed-out viewer stay local (true).
    [[nodiscard]] QCoro::Task<bool> markPostNotInterested(QString postId);
    [[nodiscard]] QCoro::Task<bool> markShortNotInterested(QString clipId);
    // Back at the head of its surface's list; the preference is withdrawn.
    [[nodiscard]] QCoro::Task<bool> undoPostNotInterested(PostItem post);
    [[nodiscard]] QCoro::Task<bool> undoShortNotInterested(ShortItem clip);

    // Marks posts deleted in this run (the deletions set them).
    void markPostDeleted(const QString& postId, const QString& publicationKey);
    // Lists the other loads fill; also the tests' way in.
    void setVeskPosts(QList<PostItem> posts) { m_veskPosts = std::move(posts); }
    void setCatalogPosts(QList<PostItem> posts) { m_catalogPosts = std::move(posts); }

private:
    // Where each copy of a deleted post stood, list by list, ascending.
    struct DeletedPostPlacement {
        AppAccountBoundary boundary;
        QList<std::pair<qsizetype, PostItem>> posts;
        QList<std::pair<qsizetype, PostItem>> veskPosts;
        QList<std::pair<qsizetype, PostItem>> catalogPosts;
        QList<std::pair<qsizetype, PostItem>> draftPosts;
    };
    [[nodiscard]] QCoro::Task<bool> performPostDeletion(QString postId, QString key,
                                                        std::optional<QString> publicationKey,
                                                        std::optional<QString> repostId);
    void removePostCopies(const std::function<bool(const PostItem&)>& matches);
    void confirmPostDeletion(const QString& postId, const QString& key, const std::optional<QString>& publicationKey,
                             const DeletedPostPlacement& placement);
    void restorePostPlacement(const DeletedPostPlacement& placement);
    struct DeletedShortPlacement {
        AppAccountBoundary boundary;
        QList<std::pair<qsizetype, ShortItem>> shorts;
        QList<std::pair<qsizetype, ShortItem>> veskShorts;
        QList<std::pair<qsizetype, ShortItem>> catalogShorts;
        QList<std::pair<QString, ShortItem>> remembered;
    };
    void removeClipCopies(const std::function<bool(const ShortItem&)>& matches);
    void restoreShortPlacement(const DeletedShortPlacement& placement, const std::optional<ShortItem>& fresh);
    void withdrawPendingRepost(const QString& pendingKey);
    // The account a preference is sent for; none keeps the change local.
    [[nodiscard]] std::optional<AppAccountBoundary> preferenceBoundary(const QString& id) const;
    [[nodiscard]] QCoro::Task<bool> sendPreference(AppAccountBoundary boundary, QString surface, QString id,
                                                   QString kind, bool hide);
    // The first copy with the id in posts, catalog posts, vesk posts.
    [[nodiscard]] std::optional<PostItem> findListedPost(const QString& postId) const;
    // The same for clips, the remembered ones last.
    [[nodiscard]] std::optional<ShortItem> findKnownClip(const QString& clipId) const;
    [[nodiscard]] PostItem optimisticPost(const QString& caption, const VeskItem& vesk, const JsonObject& fields,
                                          const QString& status) const;
    void withdrawOptimisticPost(const QString& localId);
    // Every copy takes the edited content; the error text is emptied.
    void storeEditedShort(const ShortItem& clip);
    // Every story with the id replaced by a changed copy.
    void changeStories(const QString& id, const std::function<void(StoryItem::Fields&)>& change);
    // Insights and creator studio again, not awaited.
    void reloadCreatorFigures(AppAccountBoundary boundary, std::shared_ptr<TolvaneApi> api);
    // DELETE of a post the viewer deleted before its publication answered.
    [[nodiscard]] QCoro::Task<void> deletePublishedPost(QString postId, AppAccountBoundary boundary);
    void applyHomeFeed(const JsonObject& answer);
    [[nodiscard]] QList<ShortItem> readClips(const JsonObject& answer, bool following) const;
    [[nodiscard]] QCoro::Task<VeskTimelinePage> loadVeskTimelinePageOnce(VeskItem vesk, QString anchorId,
                                                                         QString anchorType,
                                                                         AppAccountBoundary boundary, QString cursor,
                                                                         qint64 generation, int limit, qint64 offset);
    [[nodiscard]] VeskTimelinePage applyTimelinePage(const QString& veskId, const VeskItem& vesk,
                                                     const JsonObject& answer, const QString& cursor, qint64 offset);
    void resetVeskTimelines();
    [[nodiscard]] QCoro::Task<void> loadStoriesLegacy(std::shared_ptr<TolvaneApi> api,
                                                      std::shared_ptr<StoryFeedState> record,
                                                      std::function<bool()> current);
    void expireStories();
    void resetNotificationPages();
    [[nodiscard]] QCoro::Task<void> refreshPlatformModeratorStatusOnce(AppAccountBoundary boundary);
    void setMatureOnCopies(const QString& kind, const QString& targetId, bool mature);
    [[nodiscard]] QCoro::Task<std::optional<JsonObject>> fetchShared(QString path, AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> loadNativeAdsOnce(qint64 generation);
    [[nodiscard]] QCoro::Task<void> loadNativeAdsFallback(qint64 generation);
    [[nodiscard]] QCoro::Task<std::optional<ShortItem>> refreshShortAdDeliveryOnce(QString clipId);
    void clearNativeAds();
    // False (the error text set) unless `answer` came back for the account.
    [[nodiscard]] bool savedAnswerUsable(const std::exception_ptr& failure, const AppAccountBoundary& boundary);
    [[nodiscard]] QString activeVeskId() const;
    void putHighlightFirst(const StoryHighlightItem& highlight);
    [[nodiscard]] std::optional<StoryHighlightItem> highlightFromAnswer(const JsonObject& answer,
                                                                        const QString& veskId) const;
    void failHighlightChange(const std::exception_ptr& failure, const AppAccountBoundary& boundary,
                             const QString& veskId);
    [[nodiscard]] QCoro::Task<void> sendVideoProgress(QString videoId);
    [[nodiscard]] QCoro::Task<VeskReadingState> readingStateCall(QString veskId, std::optional<JsonObject> change);
    [[nodiscard]] bool shortLoadCurrent(const AppAccountBoundary& boundary, qint64 generation,
                                        const QString& mode) const;

    StateHost& m_host;
    const AppStateVesks& m_vesks;

    AppStateClipLists m_clips;
    RevisedList<PostItem> m_posts;
    RevisedList<PostItem> m_draftPosts;
    RevisedList<PostItem> m_veskPosts;
    RevisedList<PostItem> m_catalogPosts;
    RevisedList<ShortItem> m_homeShortReposts;
    std::optional<RevisedList<ShortItem>> m_homeClipsForYou;
    RevisedList<ShortItem> m_homeClipsFollowing;
    RevisedList<StoryItem> m_stories;
    RevisedList<StoryHighlightItem> m_highlights;
    std::shared_ptr<StoryFeedState> m_storyFeedState;
    TimerHandle m_storyExpiryTimer;
    std::optional<Instant> m_storyExpiryDeadline;
    std::function<bool()> m_hasListeners;
    std::function<RecommendationClient&()> m_recommendationClient;
    QString m_notificationCategory = QStringLiteral("all");
    bool m_notificationsLoading = false;
    QString m_notificationPageError;
    bool m_notificationsHasMore = false;
    qint64 m_notificationsOffset = 0;
    QString m_notificationsNextCursor;
    QString m_notificationHeadGapAnchor;
    qint64 m_notificationPageGeneration = 0;
    std::function<bool()> m_pulseRefused;
    ModerationRights* m_moderation = nullptr;
    std::optional<Instant> m_commentRestrictionCheckedAt;
    TimerHandle m_commentRestrictionTimer;
    SharedTask<void> m_moderatorStatusRefresh;
    qint64 m_storyHighlightsGeneration = 0;
    QList<SavedCollectionInfo> m_savedCollections;
    QList<VeskPostSuggestionItem> m_veskSuggestions;
    QHash<QString, qint64> m_veskSuggestionGenerations;
    QHash<QString, qint64> m_veskSuggestionCountGenerations;
    QHash<QString, std::optional<qint64>> m_veskSuggestionNextOffsets;
    QHash<QString, bool> m_veskSuggestionCanReview;
    QHash<QString, qint64> m_veskSuggestionPendingCounts;
    QHash<QString, qint64> m_veskSuggestionTotalCounts;
    struct SuggestionReview {
        AppAccountBoundary boundary;
        qint64 serial = 0;
    };
    QHash<QString, SuggestionReview> m_veskSuggestionReviews;
    qint64 m_suggestionReviewSerial = 0;
    QMap<QString, QStringList> m_savedTags;
    std::function<QCoro::Task<bool>(TrashItem)> m_restoreTrash;
    NativeAdDeliveryConfig m_nativeAdConfig;
    QMap<QString, QList<NativeAdItem>> m_nativeAds;
    QSet<QString> m_recordedAdImpressions;
    QSet<QString> m_rejectedAdDeliveries;
    std::optional<Instant> m_nativeAdsLoadedAt;
    std::optional<Instant> m_nativeAdsAttemptedAt;
    SharedTask<void> m_nativeAdsLoad;
    qint64 m_nativeAdsGeneration = 0;
    KeyedFlights<std::optional<ShortItem>> m_shortAdDeliveryRefreshes;
    QHash<QString, Instant> m_shortAdDeliveryRequestedAt;
    RevisedList<CreatorChannelPostItem> m_channelPosts;
    QSet<QString> m_deletedPostIds;
    QSet<QString> m_deletedPostKeys;
    QHash<QString, DeletedPostPlacement> m_deletedPostPlacements;
    KeyedFlights<bool> m_pendingPostDeletions;
    QHash<QString, DeletedShortPlacement> m_deletedShortPlacements;
    QHash<QString, qint64> m_postLikeGenerations;
    QHash<QString, qint64> m_shortLikeGenerations;
    QHash<QString, qint64> m_postSaveGenerations;
    QHash<QString, qint64> m_shortSaveGenerations;

    int m_recentUnseenHours = 48;
    bool m_homeFeedUnavailable = false;
    QString m_shortFeedMode = QStringLiteral("for_you");
    QString m_loadedShortFeedMode = QStringLiteral("for_you");
    qint64 m_shortsLoadGeneration = 0;
    qint64 m_homeCompanionClipsGeneration = 0;
    std::optional<AppAccountBoundary> m_shortFeedLoadingBoundary;
    QMap<QString, QString> m_catalogCursors;
    AppStateChat* m_chat = nullptr;
    RevisedList<LiveStreamItem> m_liveStreams;
    qint64 m_liveStreamsLoadGeneration = 0;
    LiveStateFences m_liveStateFences;
    QString m_liveStatusMessage;
    qint64 m_channelPostsGeneration = 0;
    bool m_catalogLoadingMore = false;
    bool m_catalogMoreFailed = false;
    qint64 m_catalogPaginationGeneration = 0;
    qint64 m_catalogRevision = 0;
    std::function<bool()> m_catalogRefreshRunning;

    struct TimelineFlight {
        AppAccountBoundary boundary;
        qint64 generation = 0;
    };
    QHash<QString, qint64> m_timelineNextOffsets;
    QHash<QString, QString> m_timelineNextCursors;
    QHash<QString, qint64> m_timelineGenerations;
    QHash<QString, bool> m_timelineHasMore;
    QHash<QString, qint64> m_timelineCounts;
    KeyedFlights<VeskTimelinePage> m_timelineFlights;
    QHash<QString, TimelineFlight> m_timelineFlightAccounts;
    QHash<QString, QHash<QString, qint64>> m_veskStats;

    struct VideoProgress {
        qint64 positionMs = 0;
        qint64 durationMs = 0;
        qint64 watchedMs = 0;
    };
    QHash<QString, VideoProgress> m_videoProgressPending;
    KeyedFlights<void> m_videoProgressFlights;
    CreatorInsights m_creatorInsights;
    WalletSnapshot m_wallet;
    QMap<QString, QSet<QString>> m_reportedContentHidden;
    QMap<QString, QSet<QString>> m_hiddenPublications;
    std::function<void(const TolvaneUser&)> m_blockedAuthor;
    AppStateCommunity* m_community = nullptr;
};

} // namespace vesk
