#include "core/models/comment_parts.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

CommentReplyPreview CommentReplyPreview::fromJson(const JsonObject& j)
{
    const JsonObject& author = map(j[u"author"]);
    Fields f;
    f.id = models::id(j[u"id"]);
    f.authorName = str(first({{j, u"author_name"}, {author, u"name"}}));
    f.body = str(j[u"body"]);
    f.hasImage = isExactlyTrue(j[u"has_image"]);
    f.deleted = isExactlyTrue(j[u"deleted"]);
    return CommentReplyPreview(std::move(f));
}

CommentReplyPreview CommentReplyPreview::hidden() const
{
    Fields f;
    f.id = m.id;
    f.authorName = m.authorName;
    f.deleted = true;
    return CommentReplyPreview(std::move(f));
}

CommentReaction CommentReaction::fromJson(const JsonObject& j)
{
    return CommentReaction(str(j[u"emoji"]), readInt(j[u"count"], 0));
}

} // namespace vesk
