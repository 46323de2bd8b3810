#pragma once

#include "core/state/app_account_boundary.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vesk {

class CreatorChannelPostItem;
class PostItem;
class ShortItem;
class StoryHighlightItem;
class StoryItem;

// What the account facets need of the content part (feeds, clips, stories,
// catalog). Lists are answered as copies; filters replace each list by a
// new list of the items they keep, in order.
class ContentAccess {
public:
    ContentAccess() = default;
    ContentAccess(const ContentAccess&) = delete;
    ContentAccess& operator=(const ContentAccess&) = delete;
    virtual ~ContentAccess();

    // The clips feed, the opened vesk's or personal page's clips, the catalog
    // clips and the values of the clip cache.
    [[nodiscard]] virtual QList<ShortItem> clipFeed() const = 0;
    [[nodiscard]] virtual QList<ShortItem> profileClips() const = 0;
    [[nodiscard]] virtual QList<ShortItem> catalogClips() const = 0;
    [[nodiscard]] virtual QList<ShortItem> cachedClips() const = 0;
    [[nodiscard]] virtual QSet<QString> removedClipIds() const = 0;
    [[nodiscard]] virtual QSet<QString> removedClipPublicationKeys() const = 0;

    // The blocking purge.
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
    [[nodiscard]] virtual QCoro::Task<void> loadProfileContent() = 0;

    // Feed refresh.
    [[nodiscard]] virtual QCoro::Task<void> loadFeed() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadStories() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadShorts() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadHomeCompanionClips() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) = 0;
    virtual void applyReportedContentVisibility() = 0;
    [[nodiscard]] virtual bool feedLoadFailed() const = 0;
    // "for_you" or "following".
    [[nodiscard]] virtual QString shortFeedMode() const = 0;
    [[nodiscard]] virtual std::optional<AppAccountBoundary> shortFeedLoadBoundary() const = 0;
    // Catalog scope → cursor of its next page.
    [[nodiscard]] virtual QMap<QString, QString> catalogNextCursors() const = 0;
};

} // namespace vesk
