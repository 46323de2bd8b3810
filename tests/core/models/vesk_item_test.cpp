#include "core/models/tolvane_user.h"
#include "core/models/vesk_admin_items.h"
#include "core/models/vesk_item.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;
using vesk::test::js;

namespace {

TEST(VeskItem, EmptyMapGivesDefaults)
{
    const VeskItem vesk = VeskItem::fromJson(JsonObject());
    EXPECT_FALSE(vesk.id().isEmpty());
    EXPECT_FALSE(vesk.ownerId().isEmpty());
    EXPECT_NE(vesk.id(), vesk.ownerId());
    EXPECT_EQ(vesk.title(), QStringLiteral("Vesk"));
    EXPECT_EQ(vesk.slug(), QStringLiteral("vesk"));
    EXPECT_EQ(vesk.visibility(), QStringLiteral("public"));
    EXPECT_TRUE(vesk.viewerCanViewContent());
    EXPECT_TRUE(vesk.messagesEnabled());
    EXPECT_FALSE(vesk.personalProfileFlag() || vesk.commentsDisabledByDefault() || vesk.hasCustomAvatar()
                 || vesk.verified() || vesk.viewerSubscribed() || vesk.viewerNotificationsEnabled()
                 || vesk.messageAutoReplyEnabled() || vesk.showSubscribersList());
    EXPECT_EQ(vesk.subscribers(), 0);
    EXPECT_TRUE(vesk.topics().empty());
    EXPECT_TRUE(vesk.viewerPermissions().isEmpty());
    EXPECT_FALSE(vesk.canManage());
    EXPECT_FALSE(vesk.canCreatePosts() || vesk.canStartLive() || vesk.canViewVeskNotifications());
    EXPECT_FALSE(vesk.canSubmitChallenges());
}

TEST(VeskItem, TitlesAreDecodedAndStrayPercentsKept)
{
    const VeskItem vesk = VeskItem::fromJson(jo(R"({"title":"%D0%9C%D1%83%D0%B7%D1%8B%D0%BA%D0%B0","description":"a%20b"})"));
    EXPECT_EQ(vesk.title(), QStringLiteral("Музыка"));
    EXPECT_EQ(vesk.description(), QStringLiteral("a b"));
    EXPECT_EQ(VeskItem::fromJson(jo(R"({"title":"Скидки 50% всем"})")).title(), QStringLiteral("Скидки 50% всем"));
    EXPECT_EQ(VeskItem::fromJson(jo(R"({"title":"","name":"n"})")).title(), QStringLiteral("Vesk"));
}

TEST(VeskItem, TopicsDropEmptyCategoriesAndKeepEight)
{
    JsonArray topics;
    for (int i = 0; i < 12; ++i) {
        const QString category = i % 4 == 1 ? QString() : QStringLiteral("c%1").arg(i);
        topics.append(JsonObject{{QStringLiteral("category"), category}, {QStringLiteral("subcategory"), QStringLiteral("s")}});
    }
    const VeskItem vesk = VeskItem::fromJson(JsonObject{{QStringLiteral("topics"), topics}});
    ASSERT_EQ(vesk.topics().size(), 8u);
    const char* expected[] = {"c0", "c2", "c3", "c4", "c6", "c7", "c8", "c10"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(vesk.topics()[i].category(), QString::fromUtf8(expected[i]));
    }

    const VeskItem music = VeskItem::fromJson(jo(R"({"category":"Музыка","subcategory":""})"));
    ASSERT_EQ(music.effectiveTopics().size(), 1u);
    EXPECT_EQ(music.effectiveTopics().front().label(), QStringLiteral("Музыка"));
    EXPECT_EQ(VeskTopicItem(QStringLiteral("A"), QStringLiteral("B")).label(), QStringLiteral("A · B"));
    EXPECT_TRUE(VeskItem::fromJson(JsonObject()).effectiveTopics().empty());
}

TEST(VeskItem, TopicWriterKeepsKeyOrder)
{
    const JsonObject json = VeskTopicItem(QStringLiteral("x"), QString()).toJson();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("category"), QStringLiteral("subcategory")}));
    EXPECT_EQ(VeskTopicItem::fromJson(json), VeskTopicItem(QStringLiteral("x"), QString()));
}

TEST(VeskItem, AvatarFallsBackToTheOwner)
{
    const VeskItem owned = VeskItem::fromJson(jo(R"({"owner":{"id":9,"photo_url":"https://cdn.vesk.test/o.png"}})"));
    EXPECT_EQ(owned.avatarUrl(), QStringLiteral("https://cdn.vesk.test/o.png"));
    EXPECT_FALSE(owned.hasCustomAvatar());
    EXPECT_EQ(owned.ownerId(), QStringLiteral("9"));
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"avatar_url":"/media/a.png"})")).hasCustomAvatar());
    EXPECT_FALSE(VeskItem::fromJson(jo(R"({"avatar_url":"/media/a.png","has_custom_avatar":false})")).hasCustomAvatar());
    EXPECT_EQ(VeskItem::fromJson(jo(R"({"owner_id":"3","user":{"id":4}})")).ownerId(), QStringLiteral("3"));
}

TEST(VeskItem, SubscriptionAndJoinRequest)
{
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"subscription":{"status":"Active"}})")).viewerSubscribed());
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"subscription":{"status":"MUTED"}})")).viewerSubscribed());
    EXPECT_FALSE(VeskItem::fromJson(jo(R"({"subscription":{"status":"active"},"viewer_subscribed":false})")).viewerSubscribed());
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"viewer":{"is_subscribed":"yes"}})")).viewerSubscribed());
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"subscription":{"notifications_enabled":1}})")).viewerNotificationsEnabled());
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"join_request":{"status":"pending"}})")).joinRequestPending());
    EXPECT_FALSE(VeskItem::fromJson(jo(R"({"join_request_status":"Pending"})")).joinRequestPending());
}

TEST(VeskItem, PermissionsAndRoles)
{
    const VeskItem editor =
        VeskItem::fromJson(jo(R"({"viewer_permissions":"can_create_posts, can_edit_posts"})"));
    EXPECT_EQ(editor.viewerPermissions().size(), 2);
    EXPECT_TRUE(editor.canCreatePosts());
    EXPECT_TRUE(editor.canEditPosts());
    EXPECT_FALSE(editor.canManageRoles());
    EXPECT_TRUE(editor.canManage());
    EXPECT_FALSE(editor.hasPermission(u"CAN_CREATE_POSTS"));

    const VeskItem owner = VeskItem::fromJson(jo(R"({"viewer":{"role":"owner"}})"));
    EXPECT_TRUE(owner.canManage() && owner.canSubmitChallenges() && owner.canManageInbox() && owner.canStartLive()
                && owner.canManageLive() && owner.canManageSubscriptions() && owner.canManageMembers()
                && owner.canManageRoles() && owner.canCreatePosts() && owner.canPublishPosts() && owner.canEditPosts()
                && owner.canCreateStories() && owner.canCreateClips() && owner.canModerateComments()
                && owner.canEditVeskProfile() && owner.canViewVeskNotifications());

    const VeskItem admin = VeskItem::fromJson(jo(R"({"viewer_role":"admin"})"));
    EXPECT_TRUE(admin.canSubmitChallenges());
    EXPECT_FALSE(admin.canManage() || admin.canStartLive() || admin.canModerateComments());
}

TEST(VeskItem, PersonalProfileAndUserForm)
{
    const VeskItem page = VeskItem::fromJson(jo(
        R"({"id":"v1","title":"Page","slug":"page","personal_profile_username":"anna","description":"d",
            "avatar_url":"https://cdn.vesk.test/a.png","subscribers_count":"40","is_verified":true})"));
    EXPECT_TRUE(page.isPersonalProfile());
    EXPECT_EQ(page.displayHandle(), QStringLiteral("anna"));
    const TolvaneUser user = page.asUser();
    EXPECT_EQ(user.id(), QStringLiteral("v1"));
    EXPECT_EQ(user.displayName(), QStringLiteral("Page"));
    EXPECT_EQ(user.username(), QStringLiteral("anna"));
    EXPECT_EQ(user.bio(), QStringLiteral("d"));
    EXPECT_EQ(user.followers(), 40);
    EXPECT_TRUE(user.isCreator() && user.isVerified() && user.presenceVisible() && user.isActive());
    EXPECT_FALSE(user.hasPresence() || user.isDeleted());
    EXPECT_EQ(VeskItem::fromJson(jo(R"({"slug":"s","is_personal_profile":"true"})")).displayHandle(), QStringLiteral("s"));
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"is_personal_profile":true})")).isPersonalProfile());
    EXPECT_FALSE(VeskItem::fromJson(jo(R"({"viewer_can_view_content":false})")).viewerCanViewContent());
    EXPECT_TRUE(VeskItem::fromJson(jo(R"({"viewer_can_view_content":0})")).viewerCanViewContent());
}

TEST(VeskItem, CopyWithReplacesOnlyGivenFields)
{
    const VeskItem vesk = VeskItem::fromJson(jo(R"({"id":"1","avatar_url":"/media/a.png","title":"T"})"));
    EXPECT_EQ(vesk.copyWith({}), vesk);
    const VeskItem changed = vesk.copyWith({.avatarUrl = QString(), .subscribers = 5, .viewerRole = QStringLiteral("owner")});
    EXPECT_TRUE(changed.avatarUrl().isEmpty());
    EXPECT_TRUE(changed.hasCustomAvatar()); // not derived again
    EXPECT_EQ(changed.subscribers(), 5);
    EXPECT_TRUE(changed.canManage());
    EXPECT_EQ(changed.title(), QStringLiteral("T"));
    EXPECT_EQ(changed.id(), QStringLiteral("1"));
}

TEST(VeskFromJson, FirstPresentKeyDecides)
{
    const auto reposter = veskFromJson(jo(R"({"reposted_by_vesk":{"id":"r"},"vesk":{"id":"v"}})"));
    ASSERT_TRUE(reposter);
    EXPECT_EQ(reposter->id(), QStringLiteral("r"));
    const auto target = veskFromJson(jo(R"({"repost":{"target_vesk":{"id":"t"}},"vesk":{"id":"v"}})"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->id(), QStringLiteral("t"));
    EXPECT_FALSE(veskFromJson(jo(R"({"vesk":{}})")));
    EXPECT_FALSE(veskFromJson(jo(R"({"vesk":"v1","channel":{"id":"c"}})")));
    const auto channel = veskFromJson(jo(R"({"vesk":null,"source_channel":{"id":"c"}})"));
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->id(), QStringLiteral("c"));
}

TEST(VeskAdminItems, ReadersAndDefaults)
{
    const VeskMemberItem member = VeskMemberItem::fromJson(jo(R"({"vesk":{"id":"v"},"member":{"username":"m"}})"));
    EXPECT_EQ(member.role(), QStringLiteral("editor"));
    EXPECT_EQ(member.status(), QStringLiteral("active"));
    EXPECT_FALSE(member.isOwner());
    EXPECT_EQ(member.veskId(), QStringLiteral("v"));
    EXPECT_EQ(member.user().username(), QStringLiteral("m"));
    EXPECT_FALSE(member.id().isEmpty());
    EXPECT_TRUE(VeskMemberItem::fromJson(jo(R"({"role":"owner"})")).isOwner());

    const VeskJoinRequestItem request = VeskJoinRequestItem::fromJson(JsonObject());
    EXPECT_EQ(request.status(), QStringLiteral("pending"));
    EXPECT_FALSE(request.veskId().isEmpty());

    const VeskReadingState reading = VeskReadingState::fromJson(jo(R"({"latest_content_id":7,"unread_count":"3"})"));
    EXPECT_EQ(reading.latestContentId(), QStringLiteral("7"));
    EXPECT_TRUE(reading.firstUnreadContentId().isEmpty());
    EXPECT_EQ(reading.unreadCount(), 3);

    const VeskPostSuggestionItem suggestion =
        VeskPostSuggestionItem::fromJson(jo(R"({"vesk":{"id":"v"},"media":"a.jpg,/media/b.jpg"})"));
    ASSERT_NE(suggestion.vesk(), nullptr);
    EXPECT_EQ(suggestion.status(), QStringLiteral("pending"));
    EXPECT_EQ(suggestion.media(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("/media/b.jpg")}));
    EXPECT_TRUE(suggestion.id().isEmpty());
    EXPECT_EQ(VeskPostSuggestionItem::fromJson(JsonObject()).vesk(), nullptr);

    const VeskContentNotificationItem event = VeskContentNotificationItem::fromJson(jo(R"({"actor":{"username":"u"}})"));
    EXPECT_EQ(event.eventType(), QStringLiteral("status_changed"));
    EXPECT_EQ(event.actorName(), QStringLiteral("u"));
}

TEST(VeskProfileInvitation, LabelsAndLayout)
{
    const QString link = QStringLiteral("https://web.vesk.test/v/x");
    const QString head = QStringLiteral("Привет! Я в Vesk. Присоединяйся!\n\nСкачать Vesk: https://web.vesk.test/install\n");
    EXPECT_EQ(veskProfileInvitation(true, true, link, QStringLiteral("X")), head + QStringLiteral("Мой профиль: ") + link);
    EXPECT_EQ(veskProfileInvitation(true, false, link, QStringLiteral("X")), head + QStringLiteral("Веск «X»: ") + link);
    EXPECT_EQ(veskProfileInvitation(false, false, link, QStringLiteral("Y")), head + QStringLiteral("Профиль «Y»: ") + link);
}

} // namespace
