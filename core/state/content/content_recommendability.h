#pragma once

#include <QString>

namespace vesk {

class PostItem;
class ShortItem;
class TolvaneUser;
class VeskItem;

// What may appear in the home feed, the catalog and the clip feeds: no
// internal, test or non-public vesks and nothing of the service's QA
// accounts.

// A substring test over the lower-cased text; a blank text is never QA text.
[[nodiscard]] bool isLegacyQaText(const QString& text);
[[nodiscard]] bool isLegacyQaContent(const TolvaneUser& user);
[[nodiscard]] bool isInternalVesk(const VeskItem& vesk);
[[nodiscard]] bool isRecommendableVesk(const VeskItem& vesk);
// Never without a vesk.
[[nodiscard]] bool isRecommendableShort(const ShortItem& clip);
[[nodiscard]] bool isRecommendablePost(const PostItem& post);

} // namespace vesk
