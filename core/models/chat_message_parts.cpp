#include "core/models/chat_message_parts.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

ChatReplyPreview ChatReplyPreview::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.previewText = str(first(j, {u"preview_text", u"text"}));
    f.messageType = str(j[u"message_type"], QStringLiteral("text"));
    f.deleted = readBool(j[u"deleted_for_everyone"], false) || readBool(j[u"is_deleted"], false);
    return ChatReplyPreview(std::move(f));
}

ChatReactionItem ChatReactionItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.emoji = str(j[u"emoji"]);
    f.count = readInt(j[u"count"], 0);
    f.reactedByViewer = readBool(j[u"reacted_by_viewer"], false);
    f.latestAt = optionalDate(j[u"latest_at"]);
    return ChatReactionItem(std::move(f));
}

ChatPinnedInfo ChatPinnedInfo::fromJson(const JsonObject& j)
{
    Fields f;
    f.messageId = models::id(j[u"message_id"]);
    f.messageType = str(j[u"message_type"], QStringLiteral("text"));
    f.preview = str(j[u"preview"]);
    return ChatPinnedInfo(std::move(f));
}

} // namespace vesk
