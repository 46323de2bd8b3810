#include "core/models/vesk_admin_items.h"

#include "core/config/build_settings.h"
#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

VeskMemberItem VeskMemberItem::fromJson(const JsonObject& j)
{
    const JsonObject& vesk = map(j[u"vesk"]);
    Fields f;
    f.id = models::id(j[u"id"]);
    f.veskId = models::id(first({{j, u"vesk_id"}, {vesk, u"id"}}));
    f.user = TolvaneUser::fromJson(map(first(j, {u"user", u"account", u"member"})));
    f.role = str(j[u"role"], QStringLiteral("editor"));
    f.status = str(j[u"status"], QStringLiteral("active"));
    f.permissions = strings(first(j, {u"permissions", u"viewer_permissions"}));
    return VeskMemberItem(std::move(f));
}

VeskSubscriberItem VeskSubscriberItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.veskId = models::id(j[u"vesk_id"]);
    f.user = TolvaneUser::fromJson(map(j[u"user"]));
    return VeskSubscriberItem(std::move(f));
}

VeskJoinRequestItem VeskJoinRequestItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"]);
    f.veskId = models::id(j[u"vesk_id"]);
    f.user = TolvaneUser::fromJson(map(j[u"user"]));
    f.status = str(j[u"status"], QStringLiteral("pending"));
    f.message = str(j[u"message"]);
    return VeskJoinRequestItem(std::move(f));
}

VeskReadingState VeskReadingState::fromJson(const JsonObject& j)
{
    Fields f;
    f.latestContentType = str(j[u"latest_content_type"]);
    f.latestContentId = models::id(j[u"latest_content_id"], {.allowEmpty = true});
    f.firstUnreadContentType = str(j[u"first_unread_content_type"]);
    f.firstUnreadContentId = models::id(j[u"first_unread_content_id"], {.allowEmpty = true});
    f.unreadCount = readInt(j[u"unread_count"], 0);
    f.totalCount = readInt(j[u"total_count"], 0);
    return VeskReadingState(std::move(f));
}

VeskPostSuggestionItem VeskPostSuggestionItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.vesk = veskFromJson(j);
    f.submitter = TolvaneUser::fromJson(map(j[u"submitter"]));
    f.title = str(j[u"title"]);
    f.caption = str(j[u"caption"]);
    f.linkUrl = str(j[u"link_url"]);
    f.status = str(j[u"status"], QStringLiteral("pending"));
    f.response = str(j[u"response"]);
    f.media = strings(j[u"media"]);
    f.createdAt = date(j[u"created_at"]);
    return VeskPostSuggestionItem(std::move(f));
}

VeskContentNotificationItem VeskContentNotificationItem::fromJson(const JsonObject& j)
{
    const JsonObject& actor = map(j[u"actor"]);
    Fields f;
    f.id = models::id(j[u"id"]);
    f.contentType = str(j[u"content_type"]);
    f.eventType = str(j[u"event_type"], QStringLiteral("status_changed"));
    f.title = str(j[u"title"]);
    f.previousStatus = str(j[u"previous_status"]);
    f.currentStatus = str(j[u"current_status"]);
    f.reason = str(j[u"reason"]);
    f.createdAt = date(j[u"created_at"]);
    f.actorName = str(first(actor, {u"name", u"username"}));
    return VeskContentNotificationItem(std::move(f));
}

QString veskProfileInvitation(bool isVesk, bool isOwnProfile, const QString& link, const QString& title)
{
    QString label;
    if (isOwnProfile) {
        label = QStringLiteral("Мой профиль");
    } else if (isVesk) {
        label = QStringLiteral("Веск «") + title + QStringLiteral("»");
    } else {
        label = QStringLiteral("Профиль «") + title + QStringLiteral("»");
    }
    return QStringLiteral("Привет! Я в Vesk. Присоединяйся!\n\nСкачать Vesk: ")
        + config::activeBuildSettings().installUrl() + QLatin1Char('\n') + label + QStringLiteral(": ") + link;
}

} // namespace vesk
