#include "core/models/chat_message.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

#include <algorithm>
#include <cmath>

namespace vesk {

using namespace models;

namespace {

// The service's preview of these kinds describes the media ("Фото"), never
// the message's own text.
[[nodiscard]] bool isMediaKind(const QString& kind)
{
    return kind == QLatin1String("image") || kind == QLatin1String("video") || kind == QLatin1String("file")
        || kind == QLatin1String("gif") || kind == QLatin1String("voice") || kind == QLatin1String("album");
}

} // namespace

ChatMessage ChatMessage::fromJson(const JsonObject& j)
{
    Fields f;
    f.payload = map(j[u"payload"]);
    const JsonObject& payload = f.payload;
    const JsonObject& reply = map(j[u"reply_to"]);
    if (!reply.isEmpty()) {
        f.replyTo = ChatReplyPreview::fromJson(reply);
    }
    // The text rule depends on the kind, so the kind is fixed first.
    f.messageType = str(first({{payload, u"kind"}, {j, u"message_type"}}), QStringLiteral("text"));
    const JsonValue* text = &first({{payload, u"text"}, {payload, u"body"}, {j, u"text"}, {j, u"body"}});
    if (text->isNull() && !isMediaKind(f.messageType)) {
        text = &j[u"preview_text"];
    }
    f.text = str(*text);

    f.id = models::id(j[u"id"]);
    f.threadId = models::id(j[u"thread_id"], {.allowEmpty = true});
    f.createdAt = date(j[u"created_at"]);
    f.mine = isExactlyTrue(j[u"is_own"]) || isExactlyTrue(j[u"mine"]);
    f.status = str(j[u"status"]);
    f.senderId = models::id(j[u"sender_id"], {.allowEmpty = true});
    f.clientMessageId = models::id(j[u"client_message_id"], {.allowEmpty = true});
    for (const JsonObject& row : list(j[u"reactions"])) {
        ChatReactionItem reaction = ChatReactionItem::fromJson(row);
        if (!reaction.emoji().isEmpty() && reaction.count() > 0) {
            f.reactions.push_back(std::move(reaction));
        }
    }
    f.deliveredAt = optionalDate(j[u"delivered_at"]);
    f.readAt = optionalDate(j[u"read_at"]);
    f.editedAt = optionalDate(j[u"edited_at"]);
    f.deletedAt = optionalDate(j[u"deleted_at"]);
    f.deletedForEveryone = readBool(j[u"deleted_for_everyone"], false);
    f.silent = readBool(j[u"silent"], false);
    f.scheduledAt = optionalDate(j[u"scheduled_at"]);
    f.publishedAt = optionalDate(j[u"published_at"]);
    f.expiresAt = optionalDate(j[u"expires_at"]);
    f.topicId = models::id(j[u"topic_id"], {.allowEmpty = true});
    f.topicTitle = str(map(j[u"topic"])[u"title"]);
    f.deleteAfterSeconds = readInt(j[u"delete_after_seconds"], 0);
    f.sendBatchId = str(j[u"_local_send_batch_id"]);
    f.sendBatchIndex = readInt(j[u"_local_send_batch_index"], 0);
    return ChatMessage(std::move(f));
}

ChatMessage ChatMessage::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.id, p.id);
    applyPatch(f.threadId, p.threadId);
    applyPatch(f.text, p.text);
    applyPatch(f.createdAt, p.createdAt);
    applyPatch(f.mine, p.mine);
    applyPatch(f.status, p.status);
    applyPatch(f.clientMessageId, p.clientMessageId);
    applyPatch(f.messageType, p.messageType);
    applyPatch(f.replyTo, p.replyTo);
    applyPatch(f.reactions, p.reactions);
    applyPatch(f.payload, p.payload);
    applyPatch(f.deliveredAt, p.deliveredAt);
    applyPatch(f.sendBatchId, p.sendBatchId);
    applyPatch(f.sendBatchIndex, p.sendBatchIndex);
    return ChatMessage(std::move(f));
}

QString ChatMessage::contentKind() const
{
    return str(m.payload[u"kind"], m.messageType);
}

QString ChatMessage::textFormat() const
{
    return str(m.payload[u"format"], QStringLiteral("plain"));
}

JsonObject ChatMessage::attachment() const
{
    const JsonObject& nested = map(m.payload[u"attachment"]);
    if (!nested.isEmpty()) {
        return nested;
    }
    if (list(m.payload[u"attachments"]).empty()) {
        return m.payload;
    }
    return JsonObject();
}

QString ChatMessage::attachmentUrl() const
{
    const JsonObject a = attachment();
    return mediaUrl(first(a, {u"file_url", u"image_url", u"video_url", u"url", u"blob_url"}));
}

QString ChatMessage::attachmentId() const
{
    return models::id(attachment()[u"id"], {.allowEmpty = true});
}

QString ChatMessage::attachmentName() const
{
    const JsonObject a = attachment();
    return str(first(a, {u"filename", u"name", u"title"}));
}

QString ChatMessage::attachmentMime() const
{
    const JsonObject a = attachment();
    return str(first(a, {u"content_type", u"mime"}));
}

qint64 ChatMessage::attachmentSize() const
{
    const JsonObject a = attachment();
    return readInt(first(a, {u"original_size", u"size", u"file_size"}), 0);
}

QString ChatMessage::attachmentQuality() const
{
    return str(attachment()[u"quality"], QStringLiteral("standard"));
}

bool ChatMessage::attachmentConsumed() const
{
    return isPresent(attachment()[u"consumed_at"]);
}

QString ChatMessage::albumId() const
{
    return str(attachment()[u"album_id"]);
}

qint64 ChatMessage::albumPosition() const
{
    return readInt(attachment()[u"album_position"], 0);
}

double ChatMessage::uploadProgress() const
{
    const JsonObject a = attachment();
    const double progress = readDouble(first({{a, u"upload_progress"}, {m.payload, u"upload_progress"}}));
    if (std::isnan(progress)) {
        return 0.0;
    }
    return std::clamp(progress, 0.0, 1.0);
}

std::optional<ChatStickerItem> ChatMessage::sticker() const
{
    const JsonObject& s = map(m.payload[u"sticker"]);
    if (s.isEmpty()) {
        return std::nullopt;
    }
    return ChatStickerItem::fromJson(s);
}

QString ChatMessage::gifUrl() const
{
    return mediaUrl(first(m.payload, {u"url", u"gif_url"}));
}

std::vector<JsonObject> ChatMessage::checklist() const
{
    return list(m.payload[u"items"]);
}

bool ChatMessage::e2eeUnavailable() const
{
    return readBool(m.payload[u"_e2ee_unavailable"], false) || contentKind() == QLatin1String("e2ee_unavailable");
}

QString ChatMessage::viewerReaction() const
{
    for (const ChatReactionItem& reaction : m.reactions) {
        if (reaction.reactedByViewer()) {
            return reaction.emoji();
        }
    }
    return QString();
}

} // namespace vesk
