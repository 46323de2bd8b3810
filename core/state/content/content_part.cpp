#include "core/state/content/content_part.h"

#include "core/state/community/app_state_community.h"
#include "core/state/host/state_host.h"
#include "core/util/list_filter.h"

namespace vesk {

QString postPublicationKey(const PostItem& post)
{
    const QString repostId = post.repostId().trimmed();
    return repostId.isEmpty() ? QStringLiteral("post:") + post.id() : QStringLiteral("post-repost:") + repostId;
}

ContentPart::ContentPart(StateHost& host, const AppStateVesks& vesks, QObject* parent)
    : QObject(parent), m_host(host), m_vesks(vesks)
{
}

ContentPart::~ContentPart() = default;

void ContentPart::resetAccountStep(AccountResetStep step)
{
    switch (step) {
    case AccountResetStep::AccessFlags:
        m_homeFeedUnavailable = false;
        break;
    case AccountResetStep::PublicationBookkeeping:
        // Loads still running see a new generation and drop their answers.
        ++m_shortsLoadGeneration;
        ++m_homeCompanionClipsGeneration;
        m_clips.rememberedShorts.clear();
        m_clips.deletedShortIds.clear();
        m_clips.deletedShortKeys.clear();
        m_deletedPostIds.clear();
        m_deletedPostKeys.clear();
        m_deletedPostPlacements.clear();
        m_pendingPostDeletions.clear();
        m_deletedShortPlacements.clear();
        break;
    case AccountResetStep::Feeds:
        m_posts.clear();
        m_draftPosts.clear();
        m_veskPosts.clear();
        m_catalogPosts.clear();
        m_homeShortReposts.clear();
        m_homeClipsForYou.reset();
        m_homeClipsFollowing.clear();
        m_clips.shorts.clear();
        m_clips.veskShorts.clear();
        m_clips.catalogShorts.clear();
        m_stories.clear();
        m_highlights.clear();
        resetCatalogPagination();
        m_shortFeedLoadingBoundary.reset();
        resetShortFeedModes();
        break;
    case AccountResetStep::SocialAndSaved:
        m_recentUnseenHours = 48;
        m_reportedContentHidden.clear();
        m_hiddenPublications.clear();
        break;
    case AccountResetStep::PendingToggles:
        m_postLikeGenerations.clear();
        m_shortLikeGenerations.clear();
        m_postSaveGenerations.clear();
        m_shortSaveGenerations.clear();
        break;
    case AccountResetStep::PeopleAndInsights:
        m_creatorInsights = CreatorInsights();
        m_veskStats.clear();
        break;
    case AccountResetStep::WalletAndLiveStatus:
        m_wallet = WalletSnapshot();
        m_liveStatusMessage.clear();
        break;
    case AccountResetStep::Moderation:
        m_commentRestrictionTimer.cancel();
        m_commentRestrictionCheckedAt.reset();
        break;
    case AccountResetStep::NotificationPages:
        resetNotificationPages();
        break;
    case AccountResetStep::NativeAds:
        ++m_nativeAdsGeneration;
        clearNativeAds();
        m_recordedAdImpressions.clear();
        m_rejectedAdDeliveries.clear();
        m_nativeAdsAttemptedAt.reset();
        m_shortAdDeliveryRequestedAt.clear();
        break;
    case AccountResetStep::LiveStreams:
        // A load still running sees a new generation and drops its answer.
        ++m_liveStreamsLoadGeneration;
        m_liveStreams.clear();
        m_liveStateFences.clear();
        break;
    case AccountResetStep::ChannelPosts:
        ++m_channelPostsGeneration;
        m_channelPosts.clear();
        resetVeskTimelines();
        break;
    default:
        break;
    }
}

void ContentPart::resetShortFeedModes()
{
    m_shortFeedMode = QStringLiteral("for_you");
    m_loadedShortFeedMode = QStringLiteral("for_you");
}

void ContentPart::pruneDeletedPostCopies()
{
    if (m_deletedPostIds.isEmpty() && m_deletedPostKeys.isEmpty()) {
        return;
    }
    const auto kept = [this](const PostItem& post) {
        return !m_deletedPostIds.contains(post.id()) && !m_deletedPostKeys.contains(postPublicationKey(post));
    };
    replaceKept(m_posts, kept);
    replaceKept(m_veskPosts, kept);
    replaceKept(m_catalogPosts, kept);
    replaceKept(m_draftPosts, kept);
    if (m_community) {
        // A post opened in detail is a copy too: a deleted one is gone there.
        m_community->openedPosts().removeIf(
            [&kept](const QHash<QString, PostItem>::iterator& it) { return !kept(it.value()); });
    }
}

void ContentPart::markPostDeleted(const QString& postId, const QString& publicationKey)
{
    if (!postId.isEmpty()) {
        m_deletedPostIds.insert(postId);
    }
    if (!publicationKey.isEmpty()) {
        m_deletedPostKeys.insert(publicationKey);
    }
}

void ContentPart::filterPosts(const std::function<bool(const PostItem&)>& keep)
{
    replaceKept(m_posts, keep);
    replaceKept(m_veskPosts, keep);
    replaceKept(m_catalogPosts, keep);
}

void ContentPart::filterClips(const std::function<bool(const ShortItem&)>& keep)
{
    replaceKept(m_clips.shorts, keep);
    replaceKept(m_clips.veskShorts, keep);
    replaceKept(m_clips.catalogShorts, keep);
    replaceKept(m_homeShortReposts, keep);
    replaceKept(m_homeClipsFollowing, keep);
    if (m_homeClipsForYou) {
        replaceKept(*m_homeClipsForYou, keep);
    }
}

void ContentPart::filterStories(const std::function<bool(const StoryItem&)>& keep)
{
    replaceKept(m_stories, keep);
}

void ContentPart::filterStoryHighlights(const std::function<bool(const StoryHighlightItem&)>& keep)
{
    replaceKept(m_highlights, keep);
}

void ContentPart::filterChannelPosts(const std::function<bool(const CreatorChannelPostItem&)>& keep)
{
    replaceKept(m_channelPosts, keep);
}

void ContentPart::liftPostDeletion(const QString& postId)
{
    const QString key = QStringLiteral("post:") + postId;
    m_deletedPostIds.remove(postId);
    m_deletedPostKeys.remove(key);
    if (const auto it = m_deletedPostPlacements.constFind(key); it != m_deletedPostPlacements.cend()) {
        const DeletedPostPlacement placement = *it;
        m_deletedPostPlacements.remove(key);
        restorePostPlacement(placement);
    }
}

// The loads of the other content areas are not built yet: they load nothing.


} // namespace vesk
