#include "core/models/live_chat.h"

#include "core/models/comment_item.h"
#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace vesk {

using namespace models;

LiveChatLine LiveChatLine::fromJson(const JsonObject& j)
{
    const JsonObject& authorMap = map(first(j, {u"author", u"user"}));
    const JsonObject& viewerMap = map(j[u"viewer"]);
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.authorId = models::id(first({{j, u"author_id"}, {authorMap, u"id"}, {j, u"user_id"}}), {.allowEmpty = true});
    if (!authorMap.isEmpty()) {
        f.author = TolvaneUser::fromJson(authorMap);
    }
    f.authorName = str(first({{j, u"name"}, {j, u"username"}, {authorMap, u"username"}, {authorMap, u"display_name"},
                              {authorMap, u"name"}}),
                       QStringLiteral("user"));
    f.text = str(first(j, {u"text", u"body", u"message"}));
    f.createdAt = optionalDate(j[u"created_at"]);
    f.pendingModeration = readBool(j[u"pending_moderation"], false);
    f.canDelete = readBool(first({{viewerMap, u"can_delete"}, {j, u"can_delete"}}), false);
    f.canBan = readBool(first({{viewerMap, u"can_ban"}, {j, u"can_ban"}}), false);
    f.parentId = models::id(j[u"parent_id"], {.allowEmpty = true});
    if (const JsonObject& preview = map(j[u"reply_preview"]); !preview.isEmpty()) {
        f.replyPreview = CommentReplyPreview::fromJson(preview);
    }
    for (const JsonObject& reaction : list(j[u"reactions"])) {
        f.reactions.push_back(CommentReaction::fromJson(reaction));
    }
    f.myReaction = str(j[u"my_reaction"]);
    return LiveChatLine(std::move(f));
}

QString LiveChatLine::key() const
{
    if (!m.id.isEmpty()) {
        return m.id;
    }
    const qint64 micros = m.createdAt ? m.createdAt->micros() : 0;
    return QString::number(micros) + QLatin1Char('|') + m.authorId + QLatin1Char('|') + m.authorName
        + QLatin1Char('|') + m.text;
}

CommentItem LiveChatLine::asComment() const
{
    CommentItem::Fields c;
    c.id = m.id;
    if (m.author) {
        c.author = *m.author;
    } else {
        TolvaneUser::Fields u;
        u.id = m.authorId;
        u.displayName = m.authorName;
        u.username = m.authorName;
        c.author = TolvaneUser(std::move(u));
    }
    c.text = m.text;
    c.createdAt = m.createdAt.value_or(Instant());
    qint64 likes = 0;
    for (const CommentReaction& reaction : m.reactions) {
        likes = saturatingAdd(likes, reaction.count());
    }
    c.likes = likes;
    c.liked = !m.myReaction.isEmpty();
    c.replyPreview = m.replyPreview;
    c.reactions = m.reactions;
    c.myReaction = m.myReaction;
    c.parentId = m.parentId;
    c.canDelete = m.canDelete;
    return CommentItem(std::move(c));
}

LiveChatBanItem LiveChatBanItem::fromJson(const JsonObject& j)
{
    const JsonValue& scope = j[u"scope"];
    const bool vesk = scope.isString() && scope.toString() == QLatin1String("vesk");
    return LiveChatBanItem(TolvaneUser::fromJson(map(j[u"user"])),
                           vesk ? QStringLiteral("vesk") : QStringLiteral("stream"));
}

LiveChatSnapshot LiveChatSnapshot::fromJson(const JsonObject& j)
{
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const std::vector<JsonObject> added = list(j[u"added"]);
    const std::vector<JsonObject> updated = list(j[u"updated"]);
    Fields f;
    for (const JsonObject& line : list(first(j, {u"results", u"messages"}))) {
        f.messages.push_back(LiveChatLine::fromJson(line));
    }
    for (const JsonObject& line : added) {
        f.messages.push_back(LiveChatLine::fromJson(line));
    }
    for (const JsonObject& line : updated) {
        f.messages.push_back(LiveChatLine::fromJson(line));
    }
    for (const JsonObject& ban : list(j[u"bans"])) {
        f.bans.push_back(LiveChatBanItem::fromJson(ban));
    }
    f.canModerateChat = readBool(viewerMap[u"can_moderate_chat"], false);
    f.canSendChat = readBool(viewerMap[u"can_send_chat"], true);
    f.chatRestriction = str(viewerMap[u"chat_restriction"]);
    f.moderationDelaySeconds = readInt(viewerMap[u"moderation_delay_seconds"], 0);
    f.deletedIds = strings(j[u"deleted_ids"]);
    f.nextCursor = str(j[u"next_cursor"]);
    f.hasMore = readBool(j[u"has_more"], false);
    f.deltaCount = qint64(added.size() + updated.size()) + f.deletedIds.size();
    return LiveChatSnapshot(std::move(f));
}

LiveChatSnapshot LiveChatSnapshot::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.messages, p.messages);
    applyPatch(f.canSendChat, p.canSendChat);
    applyPatch(f.chatRestriction, p.chatRestriction);
    applyPatch(f.deltaCount, p.deltaCount);
    if (p.clearRetryAfter) {
        f.retryAfterUntil.reset();
    } else if (p.retryAfterUntil) {
        f.retryAfterUntil = *p.retryAfterUntil;
    }
    return LiveChatSnapshot(std::move(f));
}

LiveChatSnapshot mergeLiveChatSnapshots(const LiveChatSnapshot& current, const LiveChatSnapshot& next,
                                        LiveChatMergeOptions options)
{
    QStringList deleted;
    QSet<QString> deletedSet;
    for (const QStringList* ids : {&current.deletedIds(), &next.deletedIds()}) {
        for (const QString& id : *ids) {
            if (!deletedSet.contains(id)) {
                deletedSet.insert(id);
                deleted.append(id);
            }
        }
    }

    struct Keyed {
        QString key;
        const LiveChatLine* line;
    };
    std::vector<Keyed> lines;
    QHash<QString, qsizetype> position;
    for (const std::vector<LiveChatLine>* source : {&current.messages(), &next.messages()}) {
        for (const LiveChatLine& line : *source) {
            if (!line.id().isEmpty() && deletedSet.contains(line.id())) {
                continue;
            }
            QString key = line.key();
            if (const auto found = position.constFind(key); found != position.constEnd()) {
                lines[*found].line = &line;
            } else {
                position.insert(key, qsizetype(lines.size()));
                lines.push_back({std::move(key), &line});
            }
        }
    }
    std::sort(lines.begin(), lines.end(), [](const Keyed& a, const Keyed& b) {
        const qint64 ta = a.line->createdAt() ? a.line->createdAt()->micros() : 0;
        const qint64 tb = b.line->createdAt() ? b.line->createdAt()->micros() : 0;
        return ta != tb ? ta < tb : a.key < b.key;
    });
    const qsizetype limit = std::max<qint64>(options.maxMessages, 0);
    const qsizetype skip = qsizetype(lines.size()) > limit ? qsizetype(lines.size()) - limit : 0;

    LiveChatSnapshot::Fields f;
    f.messages.reserve(lines.size() - skip);
    for (qsizetype i = skip; i < qsizetype(lines.size()); ++i) {
        f.messages.push_back(*lines[i].line);
    }
    f.deletedIds = deleted;
    f.nextCursor = next.nextCursor().isEmpty() ? current.nextCursor() : next.nextCursor();
    f.bans = next.bans();
    f.canModerateChat = next.canModerateChat();
    f.canSendChat = next.canSendChat();
    f.chatRestriction = next.chatRestriction();
    f.moderationDelaySeconds = next.moderationDelaySeconds();
    f.hasMore = next.hasMore();
    f.deltaCount = next.deltaCount();
    f.retryAfterUntil = next.retryAfterUntil();
    return LiveChatSnapshot(std::move(f));
}

} // namespace vesk
