#include "notification_fixture.h"

#include "core/util/async/blocking_wait.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::NotificationFixture;

JsonValue text(const char* value)
{
    return JsonValue(QString::fromUtf8(value));
}

InAppNotificationItem item(const char* kind, JsonObject data = {}, const char* objectType = "", const char* objectId = "",
                           const char* deepLink = "")
{
    InAppNotificationItem::Fields fields;
    fields.id = QStringLiteral("n1");
    fields.kind = QString::fromUtf8(kind);
    fields.objectType = QString::fromUtf8(objectType);
    fields.objectId = QString::fromUtf8(objectId);
    fields.deepLink = QString::fromUtf8(deepLink);
    fields.data = std::move(data);
    return InAppNotificationItem(std::move(fields));
}

struct OpenCase {
    const char* name;
    InAppNotificationItem notification;
    // Set up the fixture before the tap.
    std::function<void(NotificationFixture&)> arrange;
    // Expected last pushed route name ("" when none) and its arguments.
    const char* route;
    QVariantMap arguments;
    // Expected call overlay: chat id and title ("" when none).
    const char* overlayChat = "";
    const char* overlayTitle = "";
};

void nothing(NotificationFixture&) {}

QList<OpenCase> openCases()
{
    const QVariantMap none;
    const auto inboxWithBob = [](NotificationFixture& f) {
        f.chat->inbox = {test::thread(QStringLiteral("t-1"), QStringLiteral("Борис"), {QStringLiteral("bob")})};
    };
    return {
        {"quorvaApprovals", item("quorva_confirmation_request"), nothing, "showQuorvaApprovalRequests", none},
        {"groupInvite", item("group_invite", {{QStringLiteral("token"), text(" tok ")}}), nothing, "showGroupInviteFlow",
         {{QStringLiteral("token"), QStringLiteral("tok")}}},
        {"groupInviteWithoutToken", item("group_invite", {{QStringLiteral("token"), text("  ")}}), nothing,
         "VeskNotificationsScreen", none},
        {"roleInvite", item("vesk_role_invite", {{QStringLiteral("token"), text("r")}}), nothing, "showVeskRoleInviteFlow",
         {{QStringLiteral("token"), QStringLiteral("r")}}},
        {"memberAddedFindsTheRefreshedChat",
         item("group_member_added", {{QStringLiteral("thread_id"), text("g5")}}),
         [](NotificationFixture& f) { f.chat->inboxAfterRefresh = {test::thread(QStringLiteral("group-g5"), QStringLiteral("Команда"))}; },
         "ChatRoomScreen", {{QStringLiteral("threadId"), QStringLiteral("group-g5")}}},
        {"joinedWithoutChatOpensTheInbox", item("group_joined"), nothing, "ChatsScreen",
         {{QStringLiteral("activeInbox"), true}}},
        {"roleAssignedOpensTheChannel", item("vesk_role_assigned", {{QStringLiteral("vesk_id"), text("v2")}}),
         [](NotificationFixture& f) {
             f.vesks->vesks = {test::vesk(QStringLiteral("v1")),
                               test::vesk(QStringLiteral("v2"))};
         },
         "VeskChannelScreen", {{QStringLiteral("veskId"), QStringLiteral("v2")}}},
        {"roleAcceptedByObjectId", item("vesk_role_accepted", {}, "vesk", "v1"),
         [](NotificationFixture& f) { f.vesks->vesks = {test::vesk(QStringLiteral("v1"))}; },
         "VeskChannelScreen", {{QStringLiteral("veskId"), QStringLiteral("v1")}}},
        {"roleForAMissingChannel", item("vesk_role_assigned", {{QStringLiteral("vesk_id"), text("gone")}}), nothing,
         "VeskNotificationsScreen", none},
        {"supportReply", item("support_reply", {{QStringLiteral("ticket_id"), text("s1")}}), nothing, "SupportTicketScreen",
         {{QStringLiteral("ticketId"), QStringLiteral("s1")}}},
        {"supportTicketByObject", item("other", {}, "support_ticket", "s2"), nothing, "SupportTicketScreen",
         {{QStringLiteral("ticketId"), QStringLiteral("s2")}}},
        {"supportWithoutTicketFallsThrough", item("support_reply"), nothing, "VeskNotificationsScreen", none},
        {"rightsClaim",
         item("rights_claim_reply", {{QStringLiteral("claim_id"), text("c1")}, {QStringLiteral("organization_id"), text("o1")}}),
         nothing, "BusinessMusicRightsScreen",
         {{QStringLiteral("organizationId"), QStringLiteral("o1")},
          {QStringLiteral("organizationName"), QStringLiteral("Веск")},
          {QStringLiteral("allowNewClaims"), true},
          {QStringLiteral("initialClaimId"), QStringLiteral("c1")}}},
        {"rightsWithoutOrganizationFallsThrough", item("rights_claim_reply", {}, "rights_claim", "c1"), nothing,
         "VeskNotificationsScreen", none},
        {"callOpensTheOverlay",
         item("dm_message", {{QStringLiteral("call_id"), text("k1")}, {QStringLiteral("sender_username"), text("bob")}}),
         inboxWithBob, "", none, "t-1", "Борис"},
        {"callOnAThreadNotLoaded",
         item("dm_message", {{QStringLiteral("call_id"), text("k1")}, {QStringLiteral("thread_id"), text("t-9")},
                             {QStringLiteral("sender_username"), text("@Vera")}}),
         nothing, "", none, "t-9", "Vera"},
        {"callWithoutCallIdOpensTheChatRoom",
         item("dm_message", {{QStringLiteral("payload"), JsonValue(JsonObject{{QStringLiteral("kind"), text("call")}})},
                             {QStringLiteral("sender_username"), text("bob")}}),
         inboxWithBob, "ChatRoomScreen", {{QStringLiteral("threadId"), QStringLiteral("t-1")}}},
        {"chatMessageOpensTheRoom", item("dm_message", {{QStringLiteral("thread_id"), text("t-1")}}), inboxWithBob,
         "ChatRoomScreen", {{QStringLiteral("threadId"), QStringLiteral("t-1")}}},
        {"chatMessageByUsernameLookup", item("dm_message", {{QStringLiteral("sender_username"), text("zoe")}}),
         [](NotificationFixture& f) { f.chat->openedByUsername = test::thread(QStringLiteral("t-z"), QStringLiteral("Зоя")); },
         "ChatRoomScreen", {{QStringLiteral("threadId"), QStringLiteral("t-z")}}},
        {"chatMessageWithoutChatOpensTheInbox", item("dm_message"), nothing, "ChatsScreen",
         {{QStringLiteral("activeInbox"), true}}},
        {"postLinkOpened", item("post_like", {}, "", "", "/post/p1"),
         [](NotificationFixture& f) { f.links.answer = true; }, "", none},
        {"postLinkNotOpened", item("post_like", {}, "", "", "/post/p1"), nothing,
         "VeskNotificationsScreen", none},
        {"noLinkOpensTheCentre", item("post_like"), nothing, "VeskNotificationsScreen", none},
    };
}

class OpenNotificationTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenNotificationTest, Destination)
{
    const OpenCase& c = GetParam();
    NotificationFixture f;
    // Flows end as soon as they are shown.
    for (const char* flow : {"showQuorvaApprovalRequests", "showGroupInviteFlow", "showVeskRoleInviteFlow"}) {
        f.navigator.scriptAnswer(QString::fromUtf8(flow), QVariant());
    }
    c.arrange(f);
    blockingWait(f.part->openNotificationFromBanner(c.notification));

    EXPECT_EQ(f.chat->markedRead, QStringList{QStringLiteral("n1")});
    const auto& calls = f.navigator.calls();
    const QString expected = QString::fromUtf8(c.route);
    if (expected.isEmpty()) {
        EXPECT_EQ(f.navigator.countOf(QStringLiteral("push")), 0);
    } else {
        ASSERT_EQ(f.navigator.countOf(QStringLiteral("push")), 1);
        const RouteRequest& request = calls.back().request;
        EXPECT_EQ(request.name, expected);
        // Built screens take their arguments as the page's own properties.
        const QVariantMap arguments = request.properties.contains(QStringLiteral("arguments"))
            ? request.properties.value(QStringLiteral("arguments")).toMap()
            : request.properties;
        EXPECT_EQ(arguments, c.arguments);
    }
    const QString overlayChat = QString::fromUtf8(c.overlayChat);
    if (overlayChat.isEmpty()) {
        EXPECT_TRUE(f.callOverlays.opened.isEmpty());
    } else {
        ASSERT_EQ(f.callOverlays.opened.size(), 1);
        EXPECT_EQ(f.callOverlays.opened[0].chat.id(), overlayChat);
        EXPECT_EQ(f.callOverlays.opened[0].chat.title(), QString::fromUtf8(c.overlayTitle));
        EXPECT_EQ(f.callOverlays.opened[0].callId, QStringLiteral("k1"));
        EXPECT_TRUE(f.callOverlays.opened[0].incoming);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, OpenNotificationTest, ::testing::ValuesIn(openCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenNotificationGuardTest, ATapWhileLockedDoesNothingAndLeavesItUnread)
{
    NotificationFixture f;
    f.state->passcode().locked = true;
    blockingWait(f.part->openNotificationFromBanner(item("post_like")));
    EXPECT_TRUE(f.chat->markedRead.isEmpty());
    EXPECT_TRUE(f.navigator.calls().isEmpty());
}

TEST(OpenNotificationGuardTest, SignedOutOrWithoutNavigatorDoesNothing)
{
    NotificationFixture f;
    f.host->navigator = nullptr;
    blockingWait(f.part->openNotificationFromBanner(item("post_like")));
    EXPECT_TRUE(f.chat->markedRead.isEmpty());
    f.host->navigator = &f.navigator;
    f.state->setSessionCredentials(QString(), QStringLiteral("Token"), std::nullopt);
    blockingWait(f.part->openNotificationFromBanner(item("post_like")));
    EXPECT_TRUE(f.chat->markedRead.isEmpty());
    EXPECT_TRUE(f.navigator.calls().isEmpty());
}

TEST(OpenNotificationGuardTest, TheLinkRouterIsAskedWithTheCanonicalUrlWithoutWaiting)
{
    NotificationFixture f;
    f.links.answer = true;
    blockingWait(f.part->openNotificationFromBanner(item("post_like", {}, "", "", "/post/p1")));
    ASSERT_EQ(f.links.links.size(), 1);
    EXPECT_TRUE(f.links.links[0].startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(f.links.links[0].contains(QStringLiteral("p1")));
    EXPECT_EQ(f.links.waits, QList<bool>{false});
}

TEST(OpenNotificationGuardTest, TheBannerTapOpensTheShownNotificationOnly)
{
    NotificationFixture f;
    f.chat->notifications = {};
    f.part->presentNewNotifications();
    InAppNotificationItem::Fields fields;
    fields.id = QStringLiteral("b1");
    fields.kind = QStringLiteral("post_like");
    fields.createdAt = f.clock.now();
    f.chat->notifications = {InAppNotificationItem(fields)};
    f.part->presentNewNotifications();
    ASSERT_TRUE(f.part->bannerNotification());
    f.part->openBanner(QStringLiteral("other"));
    EXPECT_TRUE(f.chat->markedRead.isEmpty());
    f.part->openBanner(QStringLiteral("b1"));
    EXPECT_EQ(f.chat->markedRead, QStringList{QStringLiteral("b1")});
    EXPECT_FALSE(f.part->bannerNotification());
    EXPECT_EQ(f.navigator.calls().back().request.name, QStringLiteral("VeskNotificationsScreen"));
}

} // namespace
} // namespace vesk
