#include "core/models/comment_item.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

namespace vesk {

using namespace models;

CommentItem CommentItem::fromJson(const JsonObject& json)
{
    return read(json, 0);
}

CommentItem CommentItem::read(const JsonObject& j, int depth)
{
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const JsonObject& stats = map(j[u"stats"]);
    const JsonObject& replyTo = map(j[u"reply_to"]);
    Fields f;
    f.id = models::id(j[u"id"]);
    f.author = TolvaneUser::fromJson(map(first(j, {u"author", u"user"})));
    f.text = str(first(j, {u"body", u"text", u"comment"}));
    f.mentions = list(j[u"mentions"]);
    f.imageUrl = str(first(j, {u"image_url", u"image"}));
    f.stickerId = str(j[u"sticker_id"]);
    f.createdAt = date(j[u"created_at"]);
    f.likes = readInt(first({{j, u"likes_count"}, {j, u"likes"}, {stats, u"likes"}}), 0);
    f.liked = anyExactlyTrue({{j, u"liked"}, {j, u"is_liked"}, {viewerMap, u"is_liked"}});
    if (!replyTo.isEmpty()) {
        f.replyToUsername = str(replyTo[u"username"]);
        f.replyToUser = TolvaneUser::fromJson(replyTo);
    }
    if (const JsonObject& preview = map(j[u"reply_preview"]); !preview.isEmpty()) {
        f.replyPreview = CommentReplyPreview::fromJson(preview);
    }
    for (const JsonObject& reaction : list(j[u"reactions"])) {
        f.reactions.push_back(CommentReaction::fromJson(reaction));
    }
    f.myReaction = str(j[u"my_reaction"]);
    f.parentId = models::id(j[u"parent_id"], {.allowEmpty = true});
    if (depth < kMaxReplyDepth) {
        for (const JsonObject& reply : list(j[u"replies"])) {
            f.replies.push_back(read(reply, depth + 1));
        }
    }
    // "replies" counts too when it is an integer rather than a list.
    const JsonValue* count = &first({{j, u"replies_count"}, {stats, u"replies"}});
    if (!isPresent(*count) && j[u"replies"].isInt()) {
        count = &j[u"replies"];
    }
    f.repliesCount = readInt(*count, qint64(f.replies.size()));
    f.repliesHasMore = isExactlyTrue(j[u"replies_has_more"]);
    f.repliesNextCursor = str(j[u"replies_next_cursor"]);
    f.canDelete = readBool(first({{j, u"can_delete"}, {viewerMap, u"can_delete"}}), false);
    if (const JsonObject& vesk = map(j[u"author_vesk"]); !vesk.isEmpty()) {
        f.authorVesk = VeskItem::fromJson(vesk);
    }
    f.canEdit = readBool(first({{j, u"can_edit"}, {viewerMap, u"can_edit"}}), false);
    f.editedAt = optionalDate(j[u"edited_at"]);
    return CommentItem(std::move(f));
}

CommentItem CommentItem::copyWith(const Patch& p) const
{
    Fields f = m;
    if (p.editedAt) {
        f.editedAt = *p.editedAt;
    }
    applyPatch(f.liked, p.liked);
    applyPatch(f.likes, p.likes);
    applyPatch(f.mentions, p.mentions);
    applyPatch(f.myReaction, p.myReaction);
    applyPatch(f.reactions, p.reactions);
    applyPatch(f.replies, p.replies);
    applyPatch(f.repliesCount, p.repliesCount);
    applyPatch(f.repliesHasMore, p.repliesHasMore);
    applyPatch(f.repliesNextCursor, p.repliesNextCursor);
    if (p.replyPreview) {
        f.replyPreview = *p.replyPreview;
    }
    applyPatch(f.text, p.text);
    return CommentItem(std::move(f));
}

TolvaneUser CommentItem::sourceUser() const
{
    return m.authorVesk ? m.authorVesk->asUser() : m.author;
}

} // namespace vesk
