#include "core/models/block_list_items.h"
#include "core/models/chat_message.h"
#include "core/models/chat_thread.h"
#include "core/models/comment_item.h"
#include "core/models/creator_channel_post_item.h"
#include "core/models/in_app_notification_item.h"
#include "core/models/live_stream_item.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/state/people/block_list.h"
#include "core/state/people/blocked_user_purge.h"
#include "tests/core/state/people/people_fixture.h"

namespace vesk::test {
namespace {

// A snapshot reload that counts itself and answers a scripted friendly text.
class CountingSecurity final : public NeutralSecurityAccess {
public:
    QCoro::Task<void> loadSecuritySnapshot() override
    {
        ++reloads;
        co_return;
    }
    QString friendlySecurityError(const QString& errorText) const override
    {
        return QStringLiteral("friendly: ") + errorText;
    }
    int reloads = 0;
};

class BlockListTest : public PeopleFixture {
protected:
    CountingSecurity countingSecurity;
    BlockedUserPurge purge{content, community, chat, countingSecurity, contacts, people};
    BlockList blocks{host, countingSecurity, community, people, purge};
};

const TolvaneUser kBlocked = makeUser(QStringLiteral("42"), QStringLiteral("troll"), QStringLiteral("Troll"));
const TolvaneUser kFriend = makeUser(QStringLiteral("5"), QStringLiteral("amy"), QStringLiteral("Amy"));

PostItem post(const QString& id, const TolvaneUser& author)
{
    PostItem::Fields f;
    f.id = id;
    f.author = author;
    return PostItem(f);
}

ShortItem clip(const QString& id, const TolvaneUser& author)
{
    ShortItem::Fields f;
    f.id = id;
    f.author = author;
    return ShortItem(f);
}

CommentItem comment(const QString& id, const TolvaneUser& author, std::vector<CommentItem> replies = {})
{
    CommentItem::Fields f;
    f.id = id;
    f.author = author;
    f.repliesCount = qint64(replies.size());
    f.replies = std::move(replies);
    return CommentItem(f);
}

ChatThread thread(const QString& id, std::vector<TolvaneUser> participants, bool group = false)
{
    ChatThread::Fields f;
    f.id = id;
    f.participants = std::move(participants);
    f.isGroup = group;
    return ChatThread(f);
}

std::shared_ptr<const ChatMessage> message(const QString& id, const QString& sender)
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = sender;
    return std::make_shared<const ChatMessage>(ChatMessage(f));
}

QStringList idsOf(const auto& items)
{
    QStringList ids;
    for (const auto& item : items) {
        ids.append(item.id());
    }
    return ids;
}

TEST_F(BlockListTest, BlockingRemovesEverythingTheUserWroteInOnePass)
{
    content.postItems = {post(QStringLiteral("p1"), kBlocked), post(QStringLiteral("p2"), kFriend)};
    content.catalogPostItems = {post(QStringLiteral("p3"), makeUser(QString(), QStringLiteral("@TROLL")))};
    content.clips.shorts = {clip(QStringLiteral("s1"), kFriend), clip(QStringLiteral("s2"), kBlocked)};
    content.clips.veskShorts = {clip(QStringLiteral("s3"), kBlocked)};
    StoryItem::Fields story;
    story.id = QStringLiteral("st1");
    story.author = kBlocked;
    content.storyItems = {StoryItem(story)};
    StoryHighlightItem::Fields owned;
    owned.id = QStringLiteral("h1");
    owned.author = kBlocked;
    StoryHighlightItem::Fields ownerless;
    ownerless.id = QStringLiteral("h2");
    content.highlights = {StoryHighlightItem(owned), StoryHighlightItem(ownerless)};
    CreatorChannelPostItem::Fields channelPost;
    channelPost.id = QStringLiteral("c1");
    channelPost.author = kBlocked;
    content.channelPostItems = {CreatorChannelPostItem(channelPost)};

    const CommentItem keptAsIs = comment(QStringLiteral("k1"), kFriend, {comment(QStringLiteral("k1r"), kFriend)});
    const CommentItem withReplies = comment(QStringLiteral("k2"), kFriend,
                                            {comment(QStringLiteral("r1"), kFriend), comment(QStringLiteral("r2"), kBlocked),
                                             comment(QStringLiteral("r3"), kFriend)});
    community.activeComments = {comment(QStringLiteral("k0"), kBlocked), keptAsIs, withReplies};
    auto opened = std::make_shared<ContentCommentsState>();
    opened->path = QStringLiteral("/social/posts/p2/comments/");
    opened->comments = {withReplies};
    community.collections.put(opened);
    LiveStreamItem::Fields stream;
    stream.id = QStringLiteral("l1");
    stream.author = kBlocked;
    community.liveStreams = {LiveStreamItem(stream)};

    InAppNotificationItem::Fields fromTroll;
    fromTroll.id = QStringLiteral("n1");
    fromTroll.actor = kBlocked;
    InAppNotificationItem::Fields noActor;
    noActor.id = QStringLiteral("n2");
    chat.notifications = {InAppNotificationItem(fromTroll), InAppNotificationItem(noActor)};
    chat.threads = {thread(QStringLiteral("d1"), {kBlocked}), thread(QStringLiteral("d2"), {kFriend}),
                    thread(QStringLiteral("g1"), {kFriend, kBlocked}, true)};
    chat.histories.insert(QStringLiteral("d1"), {message(QStringLiteral("m1"), QStringLiteral("42"))});
    chat.histories.insert(QStringLiteral("g1"), {message(QStringLiteral("m2"), QStringLiteral(" 42 ")),
                                                message(QStringLiteral("m3"), QStringLiteral("5"))});
    chat.pins.insert(QStringLiteral("d1"), {});
    chat.topics.insert(QStringLiteral("d1"), {});
    countingSecurity.closeFriends = {CloseFriendInfo({3, QStringLiteral("troll"), {}}), CloseFriendInfo({4, QStringLiteral("amy"), {}})};
    contacts.setFriendUsernames({QStringLiteral("troll"), QStringLiteral("amy")});
    contacts.setAlias(QStringLiteral("troll"), QStringLiteral("T"));
    people.rememberDiscoveredUser(kBlocked);
    people.rememberDiscoveredUser(kFriend);

    purge.purgeBlockedUserContent(kBlocked);

    EXPECT_EQ(idsOf(content.postItems), QStringList({QStringLiteral("p2")}));
    EXPECT_TRUE(content.catalogPostItems.isEmpty()); // matched by username alone
    EXPECT_EQ(idsOf(content.clips.shorts), QStringList({QStringLiteral("s1")}));
    EXPECT_TRUE(content.clips.veskShorts.isEmpty());
    EXPECT_TRUE(content.storyItems.isEmpty());
    EXPECT_EQ(idsOf(content.highlights), QStringList({QStringLiteral("h2")}));
    EXPECT_TRUE(content.channelPostItems.isEmpty());
    ASSERT_EQ(idsOf(community.activeComments), QStringList({QStringLiteral("k1"), QStringLiteral("k2")}));
    EXPECT_EQ(community.activeComments[0], keptAsIs);
    EXPECT_EQ(idsOf(community.activeComments[1].replies()), QStringList({QStringLiteral("r1"), QStringLiteral("r3")}));
    EXPECT_EQ(community.activeComments[1].repliesCount(), 2);
    EXPECT_TRUE(opened->hiddenAuthorIds.contains(QStringLiteral("42")));
    EXPECT_EQ(opened->comments[0].repliesCount(), 2);
    EXPECT_EQ(opened->revision, 2) << "a new hidden author and a changed list";
    EXPECT_TRUE(community.liveStreams.isEmpty());
    EXPECT_EQ(idsOf(chat.notifications), QStringList({QStringLiteral("n2")}));
    EXPECT_EQ(idsOf(chat.threads), QStringList({QStringLiteral("d2"), QStringLiteral("g1")}));
    EXPECT_FALSE(chat.histories.contains(QStringLiteral("d1")));
    ASSERT_EQ(chat.histories[QStringLiteral("g1")].size(), 1);
    EXPECT_EQ(chat.histories[QStringLiteral("g1")][0]->id(), QStringLiteral("m3"));
    EXPECT_TRUE(chat.pins.isEmpty());
    EXPECT_TRUE(chat.topics.isEmpty());
    ASSERT_EQ(countingSecurity.closeFriends.size(), 1);
    EXPECT_EQ(countingSecurity.closeFriends[0].username(), QStringLiteral("amy"));
    EXPECT_EQ(contacts.friendUsernames(), QSet<QString>({QStringLiteral("amy")}));
    EXPECT_TRUE(contacts.contactAliases().isEmpty());
    EXPECT_EQ(people.discoveredUsers().keys(), QStringList({QStringLiteral("amy")}));
    EXPECT_EQ(host.notifications, 0);
}

TEST_F(BlockListTest, AUserKnownOnlyByUsernameRemovesNoMessagesBySender)
{
    const TolvaneUser byName = makeUser(QString(), QStringLiteral("troll"));
    chat.threads = {thread(QStringLiteral("g1"), {kFriend, kBlocked}, true)};
    chat.histories.insert(QStringLiteral("g1"), {message(QStringLiteral("m1"), QStringLiteral("42"))});
    const CommentItem deep = comment(QStringLiteral("top"), kFriend,
                                     {comment(QStringLiteral("mid"), kFriend, {comment(QStringLiteral("low"), kBlocked)})});
    community.activeComments = {deep};
    purge.purgeBlockedUserContent(byName);
    EXPECT_EQ(chat.histories[QStringLiteral("g1")].size(), 1);
    ASSERT_EQ(community.activeComments.size(), 1);
    // The grandchild goes; the reply that held it becomes a copy with one
    // reply fewer, and the top comment keeps its count.
    const CommentItem& top = community.activeComments[0];
    EXPECT_EQ(top.repliesCount(), 1);
    ASSERT_EQ(top.replies().size(), 1u);
    EXPECT_TRUE(top.replies()[0].replies().empty());
    EXPECT_EQ(top.replies()[0].repliesCount(), 0);
}

TEST_F(BlockListTest, BlockingFindsThePersonPostsTheBlockPurgesAndReloadsTheSnapshot)
{
    service.on("GET", kPublicProfile, profile(QStringLiteral("42"), QStringLiteral("troll")));
    service.on("POST", QStringLiteral("/api/social/users/42/block/"), ScriptedResponse::json(200, "{}"));
    content.postItems = {post(QStringLiteral("p1"), kBlocked)};
    host.setError(QStringLiteral("old"));
    TaskProbe<bool> blocked(blocks.blockUserByUsername(QStringLiteral("@Troll")));
    EXPECT_EQ(host.message, QStringLiteral("Ищем пользователя..."));
    ASSERT_TRUE(blocked.wait());
    EXPECT_TRUE(blocked.value());
    EXPECT_TRUE(content.postItems.isEmpty());
    EXPECT_EQ(countingSecurity.reloads, 1);
    EXPECT_EQ(host.message, QStringLiteral("Пользователь заблокирован. Модерация уведомлена."));
    EXPECT_FALSE(host.error().has_value());
    EXPECT_EQ(requestsTo(QStringLiteral("/api/social/users/42/block/")), 1);

    // The completed lookup and the payload cache are gone: the next lookup asks again.
    const int before = int(service.requests().size());
    TaskProbe<std::optional<TolvaneUser>> again(people.findUserByUsername(QStringLiteral("troll")));
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(int(service.requests().size()), before + 1);
}

TEST_F(BlockListTest, InputsAndAnswersThatStopBeforeTheBlock)
{
    struct Case {
        const char* name;
        QString username;
        ScriptedResponse lookup;
        QString message;
    };
    const Case cases[] = {
        {"empty username", QStringLiteral("  @ "), ScriptedResponse::json(404, "{}"), QStringLiteral("Укажите username пользователя.")},
        {"nobody found", QStringLiteral("ghost"), ScriptedResponse::json(404, "{}"), QStringLiteral("Пользователь не найден.")},
        {"no numeric id", QStringLiteral("vesky"), profile(QStringLiteral("v-1"), QStringLiteral("vesky")),
         QStringLiteral("Пользователь не найден.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", kPublicProfile, c.lookup);
        TaskProbe<bool> blocked(blocks.blockUserByUsername(c.username));
        ASSERT_TRUE(blocked.wait());
        EXPECT_FALSE(blocked.value());
        EXPECT_EQ(host.message, c.message);
    }
    for (const RecordedRequest& request : service.requests()) {
        EXPECT_NE(request.method, QByteArray("POST"));
    }
    host.signOut();
    TaskProbe<bool> signedOut(blocks.blockUserByUsername(QStringLiteral("troll")));
    ASSERT_TRUE(signedOut.wait());
    EXPECT_FALSE(signedOut.value());
}

TEST_F(BlockListTest, ARefusedBlockPurgesNothingAndShowsTheFriendlyText)
{
    service.on("GET", kPublicProfile, profile(QStringLiteral("42"), QStringLiteral("troll")));
    service.on("POST", QStringLiteral("/api/social/users/42/block/"), ScriptedResponse::json(429, R"({"detail":"slow down"})"));
    content.postItems = {post(QStringLiteral("p1"), kBlocked)};
    TaskProbe<bool> blocked(blocks.blockUserByUsername(QStringLiteral("troll")));
    ASSERT_TRUE(blocked.wait());
    EXPECT_FALSE(blocked.value());
    EXPECT_EQ(content.postItems.size(), 1);
    EXPECT_EQ(host.message, QStringLiteral("friendly: TolvaneApiException(429): slow down"));
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("TolvaneApiException(429): slow down")));
}

TEST_F(BlockListTest, AnAccountSwitchDuringTheBlockEndsSilently)
{
    service.on("GET", kPublicProfile, profile(QStringLiteral("42"), QStringLiteral("troll")));
    service.on("POST", QStringLiteral("/api/social/users/42/block/"), ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    content.postItems = {post(QStringLiteral("p1"), kBlocked)};
    TaskProbe<bool> blocked(blocks.blockUserByUsername(QStringLiteral("troll")));
    ASSERT_TRUE(service.waitForHeld(1));
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    host.message.clear();
    service.releaseHeld();
    ASSERT_TRUE(blocked.wait());
    EXPECT_FALSE(blocked.value());
    EXPECT_EQ(content.postItems.size(), 1);
    EXPECT_TRUE(host.message.isEmpty());
    EXPECT_FALSE(host.error().has_value());
    EXPECT_EQ(countingSecurity.reloads, 0);
}

TEST_F(BlockListTest, UnblockingEncodesTheIdAndLiftsTheCommentMark)
{
    service.on("DELETE", QStringLiteral("*"), ScriptedResponse::json(200, "{}"));
    auto opened = std::make_shared<ContentCommentsState>();
    opened->path = QStringLiteral("/social/posts/1/comments/");
    opened->hiddenAuthorIds = {QStringLiteral("a/b")};
    community.collections.put(opened);
    TaskProbe<bool> unblocked(blocks.unblockUser(QStringLiteral(" a/b ")));
    ASSERT_TRUE(unblocked.wait());
    EXPECT_TRUE(unblocked.value());
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].rawPath, QByteArray("/api/social/users/a%2Fb/block/"));
    EXPECT_TRUE(opened->hiddenAuthorIds.isEmpty());
    EXPECT_EQ(host.message, QStringLiteral("Пользователь разблокирован."));
    EXPECT_EQ(countingSecurity.reloads, 1);

    TaskProbe<bool> dots(blocks.unblockUser(QStringLiteral("..")));
    ASSERT_TRUE(dots.wait());
    EXPECT_FALSE(dots.value());
    EXPECT_EQ(service.requests().size(), 1);
    TaskProbe<bool> blank(blocks.unblockUser(QStringLiteral("  ")));
    ASSERT_TRUE(blank.wait());
    EXPECT_FALSE(blank.value());
}

TEST_F(BlockListTest, VesksAreBlockedByHandleAndUnblockedById)
{
    service.on("POST", QStringLiteral("/api/social/blocks/vesks/"), ScriptedResponse::json(201, "{}"));
    service.on("DELETE", QStringLiteral("*"), ScriptedResponse::json(200, "{}"));
    TaskProbe<bool> byHandle(blocks.blockVesk(QStringLiteral(" @news ")));
    ASSERT_TRUE(byHandle.wait());
    EXPECT_TRUE(byHandle.value());
    EXPECT_EQ(host.message, QStringLiteral("Веск добавлен в черный список."));
    TaskProbe<bool> byLink(blocks.blockVesk(QStringLiteral("https://vesk.test/@news/@x")));
    ASSERT_TRUE(byLink.wait());
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].body, QByteArray(R"({"slug":"news"})"));
    EXPECT_EQ(service.requests()[1].body, QByteArray(R"({"slug":"https://vesk.test/news/@x"})"));
    TaskProbe<bool> empty(blocks.blockVesk(QStringLiteral("  ")));
    ASSERT_TRUE(empty.wait());
    EXPECT_FALSE(empty.value());
    EXPECT_EQ(host.message, QStringLiteral("Укажите @username или ссылку веска."));

    TaskProbe<bool> unblocked(blocks.unblockVesk(QStringLiteral("v 1")));
    ASSERT_TRUE(unblocked.wait());
    EXPECT_TRUE(unblocked.value());
    EXPECT_EQ(service.requests().last().rawPath, QByteArray("/api/social/blocks/vesks/v%201/"));
    EXPECT_EQ(host.message, QStringLiteral("Веск разблокирован."));
    EXPECT_EQ(countingSecurity.reloads, 3);
}

} // namespace
} // namespace vesk::test
