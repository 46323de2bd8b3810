#pragma once

#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/vesk_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// One record per publication out of copies met in many sources. The copy
// met later supplies counters and viewer flags when the earlier one is kept,
// so callers list fresher copies after older ones.

// "post-repost:" + the repost id as stored for a repost (trimmed id not
// empty), else "post:" + id.
[[nodiscard]] QString postMergeKey(const PostItem& post);

[[nodiscard]] bool shortHasPreviewMedia(const ShortItem& clip);
[[nodiscard]] int shortCompletenessScore(const ShortItem& clip);
[[nodiscard]] ShortItem shortWithFreshEngagement(const ShortItem& kept, const ShortItem& fresh);
[[nodiscard]] ShortItem preferCompleteShort(const ShortItem& earlier, const ShortItem& later);
// One per publication key in first-seen order; records without an id go.
[[nodiscard]] QList<ShortItem> mergeShortLists(const QList<ShortItem>& clips);

[[nodiscard]] bool postHasPreviewMedia(const PostItem& post);
[[nodiscard]] int postCompletenessScore(const PostItem& post);
[[nodiscard]] PostItem postWithFreshEngagement(const PostItem& kept, const PostItem& fresh);
[[nodiscard]] PostItem preferCompletePost(const PostItem& earlier, const PostItem& later);
// One per merge key in first-seen order (the server's ranking kept).
[[nodiscard]] QList<PostItem> mergeRankedPostLists(const QList<PostItem>& posts);
// One per merge key, newest first.
[[nodiscard]] QList<PostItem> mergePostLists(const QList<PostItem>& posts);

[[nodiscard]] int veskCompletenessScore(const VeskItem& vesk);
[[nodiscard]] VeskItem preferCompleteVesk(const VeskItem& earlier, const VeskItem& later);
[[nodiscard]] std::optional<VeskItem> mergeOptionalVesk(const VeskItem* earlier, const VeskItem* later);

// Unchanged without a fallback or when its id is empty.
[[nodiscard]] ShortItem shortWithFallbackVesk(const ShortItem& clip, const VeskItem* fallback);
[[nodiscard]] PostItem postWithFallbackVesk(const PostItem& post, const VeskItem* fallback);

// The first record with that id, or none.
template <typename Record>
[[nodiscard]] const Record* findPost(const QList<Record>& records, const QString& id)
{
    for (const Record& record : records) {
        if (record.id() == id) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace vesk
