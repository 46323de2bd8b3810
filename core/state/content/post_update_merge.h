#pragma once

#include "core/models/post_item.h"

#include <optional>

namespace vesk {

class VeskItem;

// A post as the service answered an edit or a refresh, completed from the
// copy already shown: an empty title, empty media or a link without URL
// keep the shown ones where asked (never for a post the service locked); a
// repost keeps the reposter's counters, flags and vesk; the repost
// identity, a missing id or repost text and a missing vesk come from the
// shown copy, the vesk else from the active vesk.
[[nodiscard]] PostItem mergePostUpdate(const PostItem& existing, const PostItem& fresh, bool keepLink, bool keepMedia,
                                       bool keepTitle, const std::optional<VeskItem>& activeVesk);

} // namespace vesk
