#pragma once

namespace vesk {

class PostItem;
class ShortItem;
class VeskItem;

// Admission to the viewer's followed feed: a vesk the viewer follows or
// manages, "private" included, but never hidden, draft, internal or QA.
[[nodiscard]] bool isFollowedFeedVesk(const VeskItem* vesk);
[[nodiscard]] bool isFollowedFeedShort(const ShortItem& clip);
// Recommendable, else followed and not of a QA account.
[[nodiscard]] bool isHomeFeedPost(const PostItem& post);

} // namespace vesk
