#pragma once

#include "core/models/creator_channel_post_item.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/state/host/content_access.h"

#include <QHash>

namespace vesk {

// The content part until it is built: lists held in memory, loads that do
// nothing. Tests fill the lists directly.
class NeutralContentAccess : public ContentAccess {
public:
    [[nodiscard]] QList<ShortItem> clipFeed() const override { return shorts; }
    [[nodiscard]] QList<ShortItem> profileClips() const override { return profileShorts; }
    [[nodiscard]] QList<ShortItem> catalogClips() const override { return catalogShorts; }
    [[nodiscard]] QList<ShortItem> cachedClips() const override { return clipCache.values(); }
    [[nodiscard]] QSet<QString> removedClipIds() const override { return deletedShortIds; }
    [[nodiscard]] QSet<QString> removedClipPublicationKeys() const override { return deletedShortKeys; }

    void filterPosts(const std::function<bool(const PostItem&)>& keep) override;
    void filterClips(const std::function<bool(const ShortItem&)>& keep) override;
    void filterStories(const std::function<bool(const StoryItem&)>& keep) override;
    void filterStoryHighlights(const std::function<bool(const StoryHighlightItem&)>& keep) override;
    void filterChannelPosts(const std::function<bool(const CreatorChannelPostItem&)>& keep) override;

    void liftPostDeletion(const QString& postId) override;
    [[nodiscard]] QCoro::Task<void> loadProfileContent() override;

    [[nodiscard]] QCoro::Task<void> loadFeed() override;
    [[nodiscard]] QCoro::Task<void> loadStories() override;
    [[nodiscard]] QCoro::Task<void> loadShorts() override;
    [[nodiscard]] QCoro::Task<void> loadHomeCompanionClips() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) override;
    void applyReportedContentVisibility() override {}
    [[nodiscard]] bool feedLoadFailed() const override { return homeFeedUnavailable; }
    [[nodiscard]] QString shortFeedMode() const override { return clipFeedMode; }
    [[nodiscard]] std::optional<AppAccountBoundary> shortFeedLoadBoundary() const override { return clipFeedLoadBoundary; }
    [[nodiscard]] QMap<QString, QString> catalogNextCursors() const override { return catalogCursors; }

    QList<PostItem> homePosts;
    QList<PostItem> veskPosts;
    QList<PostItem> catalogPosts;
    QList<ShortItem> shorts;
    QList<ShortItem> profileShorts;
    QList<ShortItem> catalogShorts;
    QHash<QString, ShortItem> clipCache;
    QSet<QString> deletedShortIds;
    QSet<QString> deletedShortKeys;
    QList<StoryItem> stories;
    QList<StoryHighlightItem> highlights;
    QList<CreatorChannelPostItem> channelPosts;
    QSet<QString> deletedPostIds;
    QSet<QString> deletedPublicationKeys;
    bool homeFeedUnavailable = false;
    QString clipFeedMode = QStringLiteral("for_you");
    std::optional<AppAccountBoundary> clipFeedLoadBoundary;
    QMap<QString, QString> catalogCursors;
};

} // namespace vesk
