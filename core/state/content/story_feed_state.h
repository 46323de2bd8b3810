#pragma once

#include "core/json/json_value.h"
#include "core/models/story_item.h"
#include "core/state/app_account_boundary.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vesk {

class VeskItem;

// What the viewer did to stories on this device, for one account. A feed
// load that began before `revision` moved drops its answer, so a slow load
// cannot undo a view, a like or a deletion.
struct StoryFeedState {
    explicit StoryFeedState(AppAccountBoundary owner) : boundary(std::move(owner)) {}

    AppAccountBoundary boundary;
    qint64 revision = 0;
    qint64 loadGeneration = 0;
    QSet<QString> pendingDeletionIds;
    QSet<QString> deletedIds;
    QSet<QString> likedIds;
    QSet<QString> viewedIds;
};

// The value under "story" when that is an object, else the row itself.
[[nodiscard]] JsonObject unwrapStory(const JsonObject& row);
// The story with `vesk` as its vesk when it has none.
[[nodiscard]] StoryItem storyWithFallbackVesk(const StoryItem& story, const VeskItem& vesk);
[[nodiscard]] std::optional<StoryItem> findStory(const QList<StoryItem>& stories, const QString& id);

} // namespace vesk
