#include "core/json/json_writer.h"
#include "core/models/chat_folder_item.h"
#include "core/models/chat_thread.h"
#include "core/models/chat_thread_items.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

ChatThread thread(void (*edit)(ChatThread::Fields&))
{
    ChatThread::Fields f;
    f.id = QStringLiteral("t1");
    edit(f);
    return ChatThread(std::move(f));
}

TEST(ChatThread, DefaultsOfAThreadWithoutServerData)
{
    const ChatThread t;
    EXPECT_EQ(t.notificationMode(), QStringLiteral("all"));
    EXPECT_EQ(t.readReceiptsOverride(), QStringLiteral("inherit"));
    EXPECT_EQ(t.requestStatus(), QStringLiteral("active"));
    EXPECT_EQ(t.typingActivity(), QStringLiteral("typing"));
    EXPECT_EQ(t.kind(), QStringLiteral("chat"));
    EXPECT_EQ(t.encryptionMode(), QStringLiteral("cloud"));
    EXPECT_TRUE(t.presenceVisible());
    EXPECT_TRUE(t.typingVisible());
    EXPECT_TRUE(t.secretChatReady());
    EXPECT_EQ(t.lastMessage(), nullptr);
}

TEST(ChatThread, KindPredicates)
{
    struct Case {
        const char* name;
        void (*edit)(ChatThread::Fields&);
        bool secret, inbox, team, customer, groupConversation, spaceChild, spaceVoice;
    };
    const Case cases[] = {
        {"secret one-to-one", [](ChatThread::Fields& f) { f.encryptionMode = QStringLiteral("secret"); }, true, false,
         false, false, false, false, false},
        {"secret group is not secret",
         [](ChatThread::Fields& f) {
             f.encryptionMode = QStringLiteral("secret");
             f.isGroup = true;
             f.kind = QStringLiteral("group");
         },
         false, false, false, false, true, false, false},
        {"inbox customer kind, managing",
         [](ChatThread::Fields& f) {
             f.kind = QStringLiteral("vesk_inbox_customer");
             f.canManage = true;
             f.isGroup = true;
         },
         false, true, true, false, false, false, false},
        {"inbox, not managing, no vesk",
         [](ChatThread::Fields& f) { f.kind = QStringLiteral("vesk_inbox"); }, false, true, false, false, false, false,
         false},
        {"inbox, not managing, with vesk",
         [](ChatThread::Fields& f) {
             f.kind = QStringLiteral("vesk_inbox");
             f.veskId = QStringLiteral("v1");
         },
         false, true, false, true, false, false, false},
        {"root space channel",
         [](ChatThread::Fields& f) {
             f.isGroup = true;
             f.spaceChannelId = QStringLiteral("c1");
             f.isRoot = true;
             f.channelKind = QStringLiteral("voice");
         },
         false, false, false, false, true, false, false},
        {"voice space child",
         [](ChatThread::Fields& f) {
             f.isGroup = true;
             f.spaceChannelId = QStringLiteral("c1");
             f.channelKind = QStringLiteral("voice");
         },
         false, false, false, false, true, true, true},
        {"kind compare is exact",
         [](ChatThread::Fields& f) { f.kind = QStringLiteral("VESK_INBOX"); }, false, false, false, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatThread t = thread(c.edit);
        EXPECT_EQ(t.isSecret(), c.secret);
        EXPECT_EQ(t.isVeskInbox(), c.inbox);
        EXPECT_EQ(t.isVeskInboxTeam(), c.team);
        EXPECT_EQ(t.isVeskInboxCustomer(), c.customer);
        EXPECT_EQ(t.isGroupConversation(), c.groupConversation);
        EXPECT_EQ(t.isGroupSpaceChild(), c.spaceChild);
        EXPECT_EQ(t.isGroupSpaceVoice(), c.spaceVoice);
    }
    EXPECT_EQ(thread([](ChatThread::Fields&) {}).groupSpaceRootId(), QStringLiteral("t1"));
    EXPECT_EQ(thread([](ChatThread::Fields& f) { f.rootThreadId = QStringLiteral("group-9"); }).groupSpaceRootId(),
              QStringLiteral("group-9"));
    EXPECT_TRUE(thread([](ChatThread::Fields& f) { f.kind = QStringLiteral("vesk_discussion"); }).isVeskCommunityThread());
    EXPECT_TRUE(thread([](ChatThread::Fields& f) { f.communityChannelId = QStringLiteral("x"); }).isCommunityChannel());
    EXPECT_TRUE(thread([](ChatThread::Fields& f) { f.requestStatus = QStringLiteral("incoming"); }).isIncomingRequest());
}

TEST(ChatThread, GroupRights)
{
    const ChatThread discussion = thread([](ChatThread::Fields& f) {
        f.kind = QStringLiteral("vesk_discussion");
        f.isGroup = true;
        f.canManage = true;
        f.viewerRole = QStringLiteral("owner");
        f.effectivePermissions = {{QStringLiteral("can_add_members"), true}, {QStringLiteral("can_delete_messages"), false}};
    });
    EXPECT_FALSE(discussion.canEditGroup());
    EXPECT_TRUE(discussion.canAddGroupMembers());
    EXPECT_FALSE(discussion.canDeleteGroupMessages());
    EXPECT_FALSE(discussion.canReviewGroupJoinRequests());
    EXPECT_FALSE(discussion.canDeleteGroup());

    const ChatThread managed = thread([](ChatThread::Fields& f) {
        f.kind = QStringLiteral("group");
        f.isGroup = true;
        f.canManage = true;
        f.effectivePermissions = {{QStringLiteral("can_edit_group"), false}};
    });
    EXPECT_TRUE(managed.canEditGroup());
    EXPECT_TRUE(managed.canManageGroupInviteLinks());
    EXPECT_FALSE(managed.canDeleteGroup());

    const ChatThread member = thread([](ChatThread::Fields& f) {
        f.kind = QStringLiteral("group");
        f.isGroup = true;
        f.viewerRole = QStringLiteral("owner");
        f.effectivePermissions = {{QStringLiteral("can_review_join_requests"), true}};
    });
    EXPECT_FALSE(member.canEditGroup());
    EXPECT_TRUE(member.canReviewGroupJoinRequests());
    EXPECT_TRUE(member.canDeleteGroup());
}

TEST(ChatThread, MemberCountAndDisplayTitle)
{
    const auto withCount = [](qint64 count) {
        ChatThread::Fields f;
        f.memberCount = count;
        f.participants = {TolvaneUser(), TolvaneUser(), TolvaneUser()};
        f.title = QStringLiteral("Группа");
        return ChatThread(f);
    };
    EXPECT_EQ(withCount(0).groupMemberCount(), 3);
    EXPECT_EQ(withCount(-1).groupMemberCount(), 3);
    EXPECT_EQ(withCount(12).groupMemberCount(), 12);

    const ChatThread blank = withCount(0).copyWith({.localTitle = QStringLiteral("  ")});
    EXPECT_EQ(blank.displayTitle(), QStringLiteral("Группа"));
    const ChatThread alias = withCount(0).copyWith({.localTitle = QStringLiteral(" А")});
    EXPECT_EQ(alias.displayTitle(), QStringLiteral(" А"));
}

TEST(ChatThread, CopyWithClearsOnlyThroughFlags)
{
    ChatThread::Fields f;
    f.id = QStringLiteral("t");
    f.mutedUntil = Instant::fromSeconds(100);
    f.lastSeenAt = Instant::fromSeconds(200);
    f.lastMessage = ChatMessage::fromJson(jo(R"({"id":"m1","text":"старое"})"));
    f.kind = QStringLiteral("group");
    const ChatThread t(f);

    const ChatThread unread = t.copyWith({.unread = 4});
    EXPECT_EQ(unread.unread(), 4);
    ASSERT_NE(unread.lastMessage(), nullptr);
    EXPECT_EQ(unread.lastMessage()->id(), QStringLiteral("m1"));
    EXPECT_EQ(unread.mutedUntil(), f.mutedUntil);
    EXPECT_EQ(unread.lastSeenAt(), f.lastSeenAt);
    // The nested message is shared, not copied.
    EXPECT_EQ(unread.lastMessage(), t.lastMessage());

    const ChatMessage next = ChatMessage::fromJson(jo(R"({"id":"m2"})"));
    EXPECT_EQ(t.copyWith({.lastMessage = next, .clearLastMessage = true}).lastMessage(), nullptr);
    EXPECT_FALSE(t.copyWith({.mutedUntil = Instant::fromSeconds(5), .clearMutedUntil = true}).mutedUntil());
    EXPECT_FALSE(t.copyWith({.clearLastSeenAt = true}).lastSeenAt());
    const ChatThread replaced = t.copyWith({.title = QStringLiteral("x"), .lastMessage = next});
    ASSERT_NE(replaced.lastMessage(), nullptr);
    EXPECT_EQ(replaced.lastMessage()->id(), QStringLiteral("m2"));
    EXPECT_EQ(replaced.kind(), QStringLiteral("group"));
    EXPECT_EQ(t.copyWith({}), t);
}

TEST(ChatFolderItem, ReaderTable)
{
    const ChatFolderItem folder = ChatFolderItem::fromJson(jo(R"({"id":"f","chatIds":[5," 7 ","",5,null,{"a":1}]})"));
    EXPECT_EQ(folder.chatIds(), (QStringList{QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("null")}));
    EXPECT_EQ(folder.title(), QStringLiteral("Папка"));
    EXPECT_EQ(ChatFolderItem::fromJson(jo(R"({"title":"","name":"Работа"})")).title(), QStringLiteral("Папка"));
    EXPECT_EQ(ChatFolderItem::fromJson(jo(R"({"name":"Работа"})")).title(), QStringLiteral("Работа"));
    // The first present key decides even when it is not a list.
    EXPECT_TRUE(ChatFolderItem::fromJson(jo(R"({"chat_ids":"1,2","chatIds":["3"]})")).chatIds().isEmpty());
    EXPECT_EQ(ChatFolderItem::fromJson(jo(R"({"chat_ids":null,"chatIds":["3"]})")).chatIds(),
              QStringList{QStringLiteral("3")});
    const QString synthetic = ChatFolderItem::fromJson(JsonObject()).id();
    EXPECT_FALSE(synthetic.isEmpty());
    EXPECT_TRUE(std::all_of(synthetic.begin(), synthetic.end(), [](QChar c) { return c.isDigit(); }));
}

TEST(ChatFolderItem, WriterSortsIdsAsText)
{
    const ChatFolderItem folder =
        ChatFolderItem::fromJson(jo(R"({"chat_ids":["9","10","group-2","b","A","1"],"name":"Друзья","id":7})"));
    EXPECT_EQ(writeJson(folder.toJson()),
              QByteArray(R"({"id":"7","title":"Друзья","chat_ids":["1","10","9","A","b","group-2"]})"));
    // The set keeps its insertion order; only the output is sorted.
    EXPECT_EQ(folder.chatIds().first(), QStringLiteral("9"));
    const ChatFolderItem back = ChatFolderItem::fromJson(folder.toJson());
    EXPECT_EQ(back.id(), folder.id());
    EXPECT_EQ(back.title(), folder.title());

    const ChatFolderItem renamed =
        folder.copyWith({.title = QStringLiteral("Новые"), .chatIds = QStringList{QStringLiteral("x"), QStringLiteral("x")}});
    EXPECT_EQ(renamed.id(), QStringLiteral("7"));
    EXPECT_EQ(renamed.title(), QStringLiteral("Новые"));
    EXPECT_EQ(renamed.chatIds(), QStringList{QStringLiteral("x")});
    EXPECT_EQ(folder.copyWith({}).chatIds(), folder.chatIds());
}

TEST(ChatThreadItems, SmallRecords)
{
    EXPECT_EQ(VeskInboxStateInfo::fromJson(jo(R"({"thread_id":" 12 ","status":"open"})")).threadId(),
              QStringLiteral("12"));
    EXPECT_FALSE(VeskInboxStateInfo::fromJson(JsonObject()).threadId().isEmpty());
    EXPECT_EQ(ChatTopic::fromJson(jo(R"({"id":1,"title":"t"})")), ChatTopic());
    EXPECT_EQ(VeskInboxQuickReplyInfo::fromJson(jo(R"({"id":1})")), VeskInboxQuickReplyInfo());

    GroupChatSpaceChannelInfo::Fields f;
    f.kind = QStringLiteral("voice");
    f.access = QStringLiteral("admins");
    EXPECT_TRUE(GroupChatSpaceChannelInfo(f).isVoice());
    EXPECT_TRUE(GroupChatSpaceChannelInfo(f).adminsOnly());
    EXPECT_FALSE(GroupChatSpaceChannelInfo().isVoice());
    EXPECT_FALSE(GroupChatSpaceChannelInfo().adminsOnly());

    GroupChatMemberInfo::Fields member;
    EXPECT_EQ(GroupChatMemberInfo(member).role(), QStringLiteral("member"));
    member.role = QStringLiteral("owner");
    EXPECT_TRUE(GroupChatMemberInfo(member).isOwner());
    EXPECT_FALSE(GroupChatMemberInfo(member).isAdmin());
}

} // namespace
