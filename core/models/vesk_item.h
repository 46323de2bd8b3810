#pragma once

#include "core/json/json_value.h"
#include "core/models/vesk_topic_item.h"
#include "core/util/instant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vesk {

class TolvaneUser;

// A vesk (the service's user channel) wherever it is shown, with the viewer's
// relation to it: subscription, notifications, role, permissions and join
// request.
class VeskItem {
public:
    struct Fields {
        QString id;
        QString title;
        QString slug;
        QString personalProfileUsername;
        bool personalProfileFlag = false;
        bool viewerCanViewContent = true;
        QString feedBackground;
        bool commentsDisabledByDefault = false;
        bool hasCustomAvatar = false;
        QString quorvaProfileUrl;
        QString ownerId;
        QString description;
        QString avatarUrl;
        QString coverUrl;
        QString category;
        QString subcategory;
        std::vector<VeskTopicItem> topics;
        QString language;
        QString visibility;
        bool verified = false;
        std::optional<Instant> updatedAt;
        qint64 subscribers = 0;
        bool showSubscribersList = false;
        bool viewerCanViewSubscribers = false;
        bool viewerCanViewPhotos = false;
        bool viewerSubscribed = false;
        bool viewerNotificationsEnabled = false;
        QString joinRequestStatus;
        QString viewerRole;
        QStringList viewerPermissions;
        bool messagesEnabled = true;
        JsonObject messageQuietHours;
        bool messageAutoReplyEnabled = false;
        QString messageAutoReplyText;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Fields copyWith may replace; none can be cleared to absent.
    struct Patch {
        std::optional<QString> avatarUrl{};
        std::optional<QString> category{};
        std::optional<bool> commentsDisabledByDefault{};
        std::optional<QString> coverUrl{};
        std::optional<QString> description{};
        std::optional<QString> feedBackground{};
        std::optional<bool> hasCustomAvatar{};
        std::optional<QString> id{};
        std::optional<QString> joinRequestStatus{};
        std::optional<QString> language{};
        std::optional<bool> messageAutoReplyEnabled{};
        std::optional<QString> messageAutoReplyText{};
        std::optional<JsonObject> messageQuietHours{};
        std::optional<bool> messagesEnabled{};
        std::optional<QString> ownerId{};
        std::optional<QString> personalProfileUsername{};
        std::optional<bool> showSubscribersList{};
        std::optional<QString> slug{};
        std::optional<QString> subcategory{};
        std::optional<qint64> subscribers{};
        std::optional<QString> title{};
        std::optional<std::vector<VeskTopicItem>> topics{};
        std::optional<bool> verified{};
        std::optional<bool> viewerCanViewSubscribers{};
        std::optional<bool> viewerNotificationsEnabled{};
        std::optional<QStringList> viewerPermissions{};
        std::optional<QString> viewerRole{};
        std::optional<bool> viewerSubscribed{};
        std::optional<QString> visibility{};
    };

    VeskItem() = default;
    explicit VeskItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskItem fromJson(const JsonObject& json);
    // A new vesk with the given fields replaced; nothing is derived again.
    [[nodiscard]] VeskItem copyWith(const Patch& patch) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& slug() const noexcept { return m.slug; }
    [[nodiscard]] const QString& personalProfileUsername() const noexcept { return m.personalProfileUsername; }
    [[nodiscard]] bool personalProfileFlag() const noexcept { return m.personalProfileFlag; }
    [[nodiscard]] bool viewerCanViewContent() const noexcept { return m.viewerCanViewContent; }
    [[nodiscard]] const QString& feedBackground() const noexcept { return m.feedBackground; }
    [[nodiscard]] bool commentsDisabledByDefault() const noexcept { return m.commentsDisabledByDefault; }
    [[nodiscard]] bool hasCustomAvatar() const noexcept { return m.hasCustomAvatar; }
    [[nodiscard]] const QString& quorvaProfileUrl() const noexcept { return m.quorvaProfileUrl; }
    [[nodiscard]] const QString& ownerId() const noexcept { return m.ownerId; }
    [[nodiscard]] const QString& description() const noexcept { return m.description; }
    [[nodiscard]] const QString& avatarUrl() const noexcept { return m.avatarUrl; }
    [[nodiscard]] const QString& coverUrl() const noexcept { return m.coverUrl; }
    [[nodiscard]] const QString& category() const noexcept { return m.category; }
    [[nodiscard]] const QString& subcategory() const noexcept { return m.subcategory; }
    [[nodiscard]] const std::vector<VeskTopicItem>& topics() const noexcept { return m.topics; }
    [[nodiscard]] const QString& language() const noexcept { return m.language; }
    [[nodiscard]] const QString& visibility() const noexcept { return m.visibility; }
    [[nodiscard]] bool verified() const noexcept { return m.verified; }
    [[nodiscard]] const std::optional<Instant>& updatedAt() const noexcept { return m.updatedAt; }
    [[nodiscard]] qint64 subscribers() const noexcept { return m.subscribers; }
    [[nodiscard]] bool showSubscribersList() const noexcept { return m.showSubscribersList; }
    [[nodiscard]] bool viewerCanViewSubscribers() const noexcept { return m.viewerCanViewSubscribers; }
    [[nodiscard]] bool viewerCanViewPhotos() const noexcept { return m.viewerCanViewPhotos; }
    [[nodiscard]] bool viewerSubscribed() const noexcept { return m.viewerSubscribed; }
    [[nodiscard]] bool viewerNotificationsEnabled() const noexcept { return m.viewerNotificationsEnabled; }
    [[nodiscard]] const QString& joinRequestStatus() const noexcept { return m.joinRequestStatus; }
    [[nodiscard]] const QString& viewerRole() const noexcept { return m.viewerRole; }
    [[nodiscard]] const QStringList& viewerPermissions() const noexcept { return m.viewerPermissions; }
    [[nodiscard]] bool messagesEnabled() const noexcept { return m.messagesEnabled; }
    [[nodiscard]] const JsonObject& messageQuietHours() const noexcept { return m.messageQuietHours; }
    [[nodiscard]] bool messageAutoReplyEnabled() const noexcept { return m.messageAutoReplyEnabled; }
    [[nodiscard]] const QString& messageAutoReplyText() const noexcept { return m.messageAutoReplyText; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    [[nodiscard]] bool isPersonalProfile() const noexcept;
    // The personal profile's username, else the slug.
    [[nodiscard]] const QString& displayHandle() const noexcept;
    // The vesk as the author of its publications.
    [[nodiscard]] TolvaneUser asUser() const;
    // The topics, else one made of category and subcategory, else none.
    [[nodiscard]] std::vector<VeskTopicItem> effectiveTopics() const;
    // An owner has every permission; others only those listed (exact text).
    [[nodiscard]] bool hasPermission(QStringView name) const;
    [[nodiscard]] bool canManage() const;
    [[nodiscard]] bool canSubmitChallenges() const;
    [[nodiscard]] bool joinRequestPending() const;

    [[nodiscard]] bool canManageInbox() const { return hasPermission(u"can_manage_inbox"); }
    [[nodiscard]] bool canStartLive() const { return hasPermission(u"can_start_live"); }
    [[nodiscard]] bool canManageLive() const { return hasPermission(u"can_manage_live"); }
    [[nodiscard]] bool canManageSubscriptions() const { return hasPermission(u"can_manage_subscriptions"); }
    [[nodiscard]] bool canManageMembers() const { return hasPermission(u"can_manage_members"); }
    [[nodiscard]] bool canManageRoles() const { return hasPermission(u"can_manage_roles"); }
    [[nodiscard]] bool canCreatePosts() const { return hasPermission(u"can_create_posts"); }
    [[nodiscard]] bool canPublishPosts() const { return hasPermission(u"can_publish_posts"); }
    [[nodiscard]] bool canEditPosts() const { return hasPermission(u"can_edit_posts"); }
    [[nodiscard]] bool canCreateStories() const { return hasPermission(u"can_create_stories"); }
    [[nodiscard]] bool canCreateClips() const { return hasPermission(u"can_create_clips"); }
    [[nodiscard]] bool canModerateComments() const { return hasPermission(u"can_moderate_comments"); }
    [[nodiscard]] bool canEditVeskProfile() const { return hasPermission(u"can_edit_vesk_profile"); }
    [[nodiscard]] bool canViewVeskNotifications() const { return hasPermission(u"can_view_vesk_notifications"); }

    friend bool operator==(const VeskItem&, const VeskItem&) = default;

private:
    Fields m;
};

// The vesk a publication row belongs to: the reposting vesk before the vesk
// of the reposted publication; absent when the first present key holds no
// non-empty map.
[[nodiscard]] std::optional<VeskItem> veskFromJson(const JsonObject& row);

} // namespace vesk
