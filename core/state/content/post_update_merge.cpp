#include "core/state/content/post_update_merge.h"

#include "core/models/vesk_item.h"

namespace vesk {

PostItem mergePostUpdate(const PostItem& existing, const PostItem& fresh, bool keepLink, bool keepMedia,
                         bool keepTitle, const std::optional<VeskItem>& activeVesk)
{
    const PostItem::Fields& old = existing.fields();
    PostItem::Fields merged = fresh.fields();
    if (merged.isLocked) {
        keepLink = keepMedia = keepTitle = false;
    }
    if (keepTitle && merged.title.isEmpty()) {
        merged.title = old.title;
    }
    if (keepMedia) {
        if (merged.mediaUrl.isEmpty()) {
            merged.mediaUrl = old.mediaUrl;
        }
        if (merged.mediaUrls.isEmpty()) {
            merged.mediaUrls = old.mediaUrls;
        }
        if (merged.mediaItems.empty()) {
            merged.mediaItems = old.mediaItems;
        }
    }
    if (keepLink && !merged.linkAttachment.hasUrl()) {
        merged.linkAttachment = old.linkAttachment;
    }
    if (old.originalVesk) {
        merged.originalVesk = old.originalVesk;
    }
    if (old.repostSource) {
        merged.repostSource = old.repostSource;
    }
    if (!old.repostId.isEmpty()) {
        merged.repostId = old.repostId;
    }
    if (merged.id.isEmpty()) {
        merged.id = old.id;
    }
    if (merged.repostText.isEmpty()) {
        merged.repostText = old.repostText;
    }
    if (!merged.repostId.trimmed().isEmpty()) {
        // The reposter's publication: its own counters, flags and vesk.
        merged.createdAt = old.createdAt;
        merged.likes = old.likes;
        merged.comments = old.comments;
        merged.views = old.views;
        merged.liked = old.liked;
        merged.commentsEnabled = old.commentsEnabled;
        merged.canDelete = old.canDelete;
        merged.vesk = old.vesk;
        merged.reposts = 0;
        merged.canEdit = false;
    }
    if (!merged.vesk) {
        merged.vesk = old.vesk ? old.vesk : Nested<VeskItem>(activeVesk);
    }
    return PostItem(std::move(merged));
}

} // namespace vesk
