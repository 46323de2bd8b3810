#include "core/state/content/content_feed_rules.h"

#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/vesk_item.h"
#include "core/state/content/content_recommendability.h"

namespace vesk {

bool isFollowedFeedVesk(const VeskItem* vesk)
{
    if (!vesk || !(vesk->viewerSubscribed() || vesk->canManage())) {
        return false;
    }
    const QString visibility = vesk->visibility().toLower();
    if (visibility == u"hidden" || visibility == u"draft") {
        return false;
    }
    return !isInternalVesk(*vesk) && !isLegacyQaText(vesk->slug()) && !isLegacyQaText(vesk->title());
}

bool isFollowedFeedShort(const ShortItem& clip)
{
    return isFollowedFeedVesk(clip.vesk()) && !isLegacyQaContent(clip.sourceUser());
}

bool isHomeFeedPost(const PostItem& post)
{
    if (isRecommendablePost(post)) {
        return true;
    }
    return isFollowedFeedVesk(post.vesk()) && !isLegacyQaContent(post.sourceUser());
}

} // namespace vesk
