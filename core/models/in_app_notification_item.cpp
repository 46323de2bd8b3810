#include "core/models/in_app_notification_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

namespace {

[[nodiscard]] QString withoutLeadingAt(QString text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == u'@') {
        ++n;
    }
    return text.mid(n);
}

// Trimmed, leading "@" removed, whitespace runs collapsed to one space.
[[nodiscard]] QString cleanNameCandidate(const QString& text)
{
    const QString stripped = withoutLeadingAt(text.trimmed());
    QString out;
    out.reserve(stripped.size());
    bool inSpace = false;
    for (QChar c : stripped) {
        if (c.isSpace()) {
            if (!inSpace) {
                out.append(QLatin1Char(' '));
            }
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    return out;
}

// Names the service puts in place of a real one.
[[nodiscard]] bool isPlaceholderName(const QString& lower)
{
    return lower == QLatin1String("vesk") || lower == QStringLiteral("новое сообщение")
        || lower == QStringLiteral("уведомление");
}

[[nodiscard]] std::optional<TolvaneUser> readActor(const JsonValue& value)
{
    JsonObject actor = map(value);
    if (actor.isEmpty()) {
        return std::nullopt;
    }
    const JsonValue& name = first(actor, {u"display_name", u"name", u"username"});
    actor.insert(QStringLiteral("name"), name.isNull() ? JsonValue(QStringLiteral("Vesk")) : name);
    const JsonValue& bio = actor[u"bio"];
    actor.insert(QStringLiteral("bio"), bio.isNull() ? JsonValue(QString()) : bio);
    return TolvaneUser::fromJson(actor);
}

} // namespace

InAppNotificationItem InAppNotificationItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"]);
    f.kind = str(j[u"kind"]);
    f.category = str(j[u"category"], QStringLiteral("social"));
    f.title = str(j[u"title"], QStringLiteral("Уведомление"));
    f.body = str(j[u"body"]);
    f.deepLink = str(j[u"deep_link"]);
    f.objectType = str(j[u"object_type"]);
    f.objectId = models::id(j[u"object_id"], {.allowEmpty = true});
    f.data = map(first(j, {u"data", u"payload"}));
    f.isRead = readBool(j[u"is_read"], false);
    f.createdAt = date(j[u"created_at"]);
    f.updatedAt = date(j[u"updated_at"]);
    f.readAt = optionalDate(j[u"read_at"]);
    f.actor = readActor(j[u"actor"]);
    return InAppNotificationItem(std::move(f));
}

bool InAppNotificationItem::isChatMessage() const
{
    return m.kind == QLatin1String("dm_message") || m.kind == QLatin1String("dm_reaction")
        || m.kind == QLatin1String("chat_reminder") || m.objectType == QLatin1String("dm_message")
        || m.objectType == QLatin1String("group_message");
}

bool InAppNotificationItem::isChatReaction() const
{
    return m.kind == QLatin1String("dm_reaction");
}

bool InAppNotificationItem::isChatSticker() const
{
    return isChatMessage() && str(m.data[u"message_type"]).toLower() == QLatin1String("sticker");
}

QString InAppNotificationItem::chatThreadId() const
{
    return models::id(m.data[u"thread_id"], {.allowEmpty = true});
}

JsonObject InAppNotificationItem::callPayload() const
{
    const JsonObject& nested = map(first(m.data, {u"payload", u"rich_payload"}));
    return nested.isEmpty() ? m.data : nested;
}

QString InAppNotificationItem::callId() const
{
    const JsonObject payload = callPayload();
    return models::id(first({{m.data, u"call_id"}, {payload, u"call_id"}}), {.allowEmpty = true});
}

bool InAppNotificationItem::isChatCall() const
{
    if (!isChatMessage()) {
        return false;
    }
    const JsonObject payload = callPayload();
    return !models::id(m.data[u"call_id"], {.allowEmpty = true}).isEmpty()
        || !models::id(payload[u"call_id"], {.allowEmpty = true}).isEmpty()
        || str(payload[u"kind"]) == QLatin1String("call");
}

std::optional<ChatStickerItem> InAppNotificationItem::chatSticker() const
{
    if (!isChatSticker() || readBool(m.data[u"encrypted"], false)) {
        return std::nullopt;
    }
    const JsonObject& sticker = map(m.data[u"sticker"]);
    if (sticker.isEmpty()) {
        return std::nullopt;
    }
    return ChatStickerItem::fromJson(sticker);
}

QString InAppNotificationItem::chatStickerCode() const
{
    const auto sticker = chatSticker();
    return sticker ? sticker->code() : QString();
}

QString InAppNotificationItem::chatStickerImageUrl() const
{
    if (!isChatSticker() || readBool(m.data[u"encrypted"], false)) {
        return QString();
    }
    const auto sticker = chatSticker();
    if (sticker && !sticker->imageUrl().isEmpty()) {
        return mediaUrl(JsonValue(sticker->imageUrl()));
    }
    return mediaUrl(m.data[u"preview_url"]);
}

QString InAppNotificationItem::previewImageUrl() const
{
    const JsonObject& sticker = map(m.data[u"sticker"]);
    return mediaUrl(first({{m.data, u"sender_avatar_url"},
                           {m.data, u"actor_avatar_url"},
                           {m.data, u"image_url"},
                           {m.data, u"preview_url"},
                           {m.data, u"media_url"},
                           {sticker, u"image_url"}}));
}

QString InAppNotificationItem::messagePreview() const
{
    if (isChatReaction()) {
        const QString emoji = str(m.data[u"emoji"]).trimmed();
        return (QStringLiteral("Реакция ") + emoji + QStringLiteral(" на ваше сообщение")).trimmed();
    }
    if (isChatSticker()) {
        return QString();
    }
    const JsonValue& preview = first(m.data, {u"preview_text", u"message_preview"});
    return preview.isNull() ? m.body : str(preview, m.body);
}

QString InAppNotificationItem::chatUsername() const
{
    const JsonValue& fromData = first(m.data, {u"sender_username", u"chat_username"});
    QString name;
    if (!fromData.isNull()) {
        name = str(fromData);
    } else if (m.actor) {
        name = m.actor->username();
    }
    return withoutLeadingAt(name).trimmed();
}

QString InAppNotificationItem::chatDisplayName() const
{
    const QString username = chatUsername().toLower();
    const QString actorName = m.actor ? m.actor->displayName() : QString();
    const bool actorHasName = m.actor && !actorName.trimmed().isEmpty();
    const QString candidates[] = {
        actorName,
        str(m.data[u"sender_display_name"]),
        str(m.data[u"actor_display_name"]),
        m.title,
        chatUsername(),
    };
    for (const QString& raw : candidates) {
        const QString candidate = cleanNameCandidate(raw);
        const QString lower = candidate.toLower();
        if (candidate.isEmpty() || isPlaceholderName(lower)) {
            continue;
        }
        if (lower != username) {
            return candidate;
        }
        if (!actorHasName) {
            return candidate;
        }
    }
    return QStringLiteral("Пользователь");
}

} // namespace vesk
