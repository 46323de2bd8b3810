#include "core/models/vesk_item.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"
#include "core/models/tolvane_user.h"

namespace vesk {

using namespace models;

namespace {

constexpr qsizetype kMaxTopics = 8;

} // namespace

VeskItem VeskItem::fromJson(const JsonObject& j)
{
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const JsonObject& subscription = map(j[u"subscription"]);
    const JsonObject& owner = map(first(j, {u"owner", u"user", u"author"}));
    const JsonObject& joinRequest = map(j[u"join_request"]);
    const QString subscriptionStatus = str(subscription[u"status"]).toLower();

    Fields f;
    f.id = models::id(j[u"id"]);
    f.title = displayStr(first(j, {u"title", u"name", u"display_name"}), QStringLiteral("Vesk"));
    f.slug = str(first(j, {u"slug", u"handle", u"username"}), QStringLiteral("vesk"));
    f.personalProfileUsername = str(j[u"personal_profile_username"]);
    f.personalProfileFlag = isExactlyTrue(j[u"is_personal_profile"]);
    f.viewerCanViewContent = !isExactlyFalse(j[u"viewer_can_view_content"]);
    f.feedBackground = str(j[u"feed_background"]);
    f.commentsDisabledByDefault = readBool(j[u"comments_disabled_by_default"], false);
    f.hasCustomAvatar = readBool(j[u"has_custom_avatar"], !str(j[u"avatar_url"]).isEmpty());
    f.quorvaProfileUrl = str(j[u"quorva_profile_url"]);
    f.ownerId = models::id(first({{j, u"owner_id"}, {owner, u"id"}}));
    f.description = displayStr(first(j, {u"description", u"bio"}));
    f.avatarUrl = mediaUrl(first({{j, u"avatar_preview_url"}, {j, u"avatar_url"}, {j, u"avatar"}, {j, u"photo_url"},
                                  {j, u"image_url"}, {j, u"picture_url"}, {owner, u"avatar_url"}, {owner, u"avatar"},
                                  {owner, u"photo_url"}, {owner, u"image_url"}, {owner, u"picture_url"}}));
    f.coverUrl = mediaUrl(first(j, {u"cover_url", u"cover", u"banner_url", u"background_url"}));
    f.category = str(j[u"category"]);
    f.subcategory = str(j[u"subcategory"]);
    for (const JsonObject& topic : list(j[u"topics"])) {
        if (qsizetype(f.topics.size()) >= kMaxTopics) {
            break;
        }
        VeskTopicItem item = VeskTopicItem::fromJson(topic);
        if (!item.category().isEmpty()) {
            f.topics.push_back(std::move(item));
        }
    }
    f.language = str(j[u"language"]);
    f.visibility = str(j[u"visibility"], QStringLiteral("public"));
    f.verified = readBool(first(j, {u"is_verified", u"verified"}), false);
    f.updatedAt = optionalDate(j[u"updated_at"]);
    f.subscribers = readInt(first(j, {u"subscribers_count", u"followers_count", u"followers"}), 0);
    f.showSubscribersList = readBool(j[u"show_subscribers_list"], false);
    f.viewerCanViewSubscribers = readBool(j[u"viewer_can_view_subscribers"], false);
    f.viewerCanViewPhotos = readBool(j[u"viewer_can_view_photos"], false);
    const JsonValue& subscribed = first({{j, u"viewer_subscribed"}, {j, u"is_subscribed"}, {j, u"subscribed"},
                                         {viewerMap, u"is_subscribed"}});
    f.viewerSubscribed = isPresent(subscribed)
        ? readBool(subscribed, false)
        : subscriptionStatus == QLatin1String("active") || subscriptionStatus == QLatin1String("muted");
    f.viewerNotificationsEnabled = readBool(first({{j, u"viewer_notifications_enabled"},
                                                   {viewerMap, u"notifications_enabled"},
                                                   {subscription, u"notifications_enabled"}}),
                                            false);
    f.joinRequestStatus = str(first({{j, u"join_request_status"}, {joinRequest, u"status"}}));
    f.viewerRole = str(first({{j, u"viewer_role"}, {viewerMap, u"role"}}));
    f.viewerPermissions = strings(first({{j, u"viewer_permissions"}, {viewerMap, u"permissions"}}));
    f.messagesEnabled = readBool(j[u"messages_enabled"], true);
    f.messageQuietHours = map(j[u"message_quiet_hours"]);
    f.messageAutoReplyEnabled = readBool(j[u"message_auto_reply_enabled"], false);
    f.messageAutoReplyText = str(j[u"message_auto_reply_text"]);
    return VeskItem(std::move(f));
}

VeskItem VeskItem::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.avatarUrl, p.avatarUrl);
    applyPatch(f.category, p.category);
    applyPatch(f.commentsDisabledByDefault, p.commentsDisabledByDefault);
    applyPatch(f.coverUrl, p.coverUrl);
    applyPatch(f.description, p.description);
    applyPatch(f.feedBackground, p.feedBackground);
    applyPatch(f.hasCustomAvatar, p.hasCustomAvatar);
    applyPatch(f.id, p.id);
    applyPatch(f.joinRequestStatus, p.joinRequestStatus);
    applyPatch(f.language, p.language);
    applyPatch(f.messageAutoReplyEnabled, p.messageAutoReplyEnabled);
    applyPatch(f.messageAutoReplyText, p.messageAutoReplyText);
    applyPatch(f.messageQuietHours, p.messageQuietHours);
    applyPatch(f.messagesEnabled, p.messagesEnabled);
    applyPatch(f.ownerId, p.ownerId);
    applyPatch(f.personalProfileUsername, p.personalProfileUsername);
    applyPatch(f.showSubscribersList, p.showSubscribersList);
    applyPatch(f.slug, p.slug);
    applyPatch(f.subcategory, p.subcategory);
    applyPatch(f.subscribers, p.subscribers);
    applyPatch(f.title, p.title);
    applyPatch(f.topics, p.topics);
    applyPatch(f.verified, p.verified);
    applyPatch(f.viewerCanViewSubscribers, p.viewerCanViewSubscribers);
    applyPatch(f.viewerNotificationsEnabled, p.viewerNotificationsEnabled);
    applyPatch(f.viewerPermissions, p.viewerPermissions);
    applyPatch(f.viewerRole, p.viewerRole);
    applyPatch(f.viewerSubscribed, p.viewerSubscribed);
    applyPatch(f.visibility, p.visibility);
    return VeskItem(std::move(f));
}

bool VeskItem::isPersonalProfile() const noexcept
{
    return m.personalProfileFlag || !m.personalProfileUsername.isEmpty();
}

const QString& VeskItem::displayHandle() const noexcept
{
    return isPersonalProfile() ? m.personalProfileUsername : m.slug;
}

TolvaneUser VeskItem::asUser() const
{
    TolvaneUser::Fields u;
    u.id = m.id;
    u.displayName = m.title;
    u.username = displayHandle();
    u.bio = m.description;
    u.avatarUrl = m.avatarUrl;
    u.isCreator = true;
    u.followers = m.subscribers;
    u.following = 0;
    u.isVerified = m.verified;
    return TolvaneUser(std::move(u));
}

std::vector<VeskTopicItem> VeskItem::effectiveTopics() const
{
    if (!m.topics.empty()) {
        return m.topics;
    }
    if (!m.category.isEmpty()) {
        return {VeskTopicItem(m.category, m.subcategory)};
    }
    return {};
}

bool VeskItem::hasPermission(QStringView name) const
{
    return m.viewerRole == QLatin1String("owner") || m.viewerPermissions.contains(name);
}

bool VeskItem::canManage() const
{
    return m.viewerRole == QLatin1String("owner") || !m.viewerPermissions.isEmpty();
}

bool VeskItem::canSubmitChallenges() const
{
    return m.viewerRole == QLatin1String("owner") || m.viewerRole == QLatin1String("admin");
}

bool VeskItem::joinRequestPending() const
{
    return m.joinRequestStatus == QLatin1String("pending");
}

std::optional<VeskItem> veskFromJson(const JsonObject& row)
{
    const JsonObject& repost = map(row[u"repost"]);
    const JsonObject& vesk = map(first({{row, u"reposted_by_vesk"}, {repost, u"target_vesk"}, {row, u"vesk"},
                                        {row, u"channel"}, {row, u"source_vesk"}, {row, u"source_channel"}}));
    if (vesk.isEmpty()) {
        return std::nullopt;
    }
    return VeskItem::fromJson(vesk);
}

} // namespace vesk
