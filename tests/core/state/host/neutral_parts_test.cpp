#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/community/neutral_app_state_community.h"
#include "tests/support/core/fake_state_host.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(NeutralCommunityAccessTest, RecordsTheBlockedAuthorOnceAndUnblockLiftsIt)
{
    NeutralAppStateCommunity community;
    auto collection = std::make_shared<ContentCommentsState>();
    collection->path = QStringLiteral("/social/posts/1/comments/");
    collection->revision = 3;
    collection->status = QStringLiteral("Не удалось загрузить комментарии");
    community.collections.put(collection);
    const AppStateCommunity::CommentTransform same = [](const QList<CommentItem>& comments) { return comments; };
    community.transformCommentCollections(same, {.blockedAuthorId = QStringLiteral("42")});
    community.transformCommentCollections(same, {.blockedAuthorId = QStringLiteral("42")});
    EXPECT_EQ(collection->revision, 4);
    EXPECT_TRUE(collection->status.isEmpty());
    EXPECT_TRUE(collection->hiddenAuthorIds.contains(QStringLiteral("42")));
    community.unblockCommentAuthor(QStringLiteral("42"));
    community.unblockCommentAuthor(QStringLiteral("42"));
    EXPECT_EQ(collection->revision, 5);
}

TEST(NeutralChatAccessTest, ReplacesAMessageByIdOrClientIdAndDropsRemovedThreadsWithTheirTables)
{
    test::FakeStateHost host;
    NeutralAppStateChat chat{host};
    ChatMessage::Fields a;
    a.id = QStringLiteral("m1");
    ChatMessage::Fields b;
    b.clientMessageId = QStringLiteral("c2");
    chat.histories.insert(QStringLiteral("t1"), {std::make_shared<const ChatMessage>(ChatMessage(a)),
                                                std::make_shared<const ChatMessage>(ChatMessage(b))});
    const auto original = chat.histories[QStringLiteral("t1")][0];
    a.text = QStringLiteral("edited");
    chat.replaceChatMessage(QStringLiteral("t1"), ChatMessage(a));
    EXPECT_FALSE(chat.threadHoldsMessage(QStringLiteral("t1"), original));
    EXPECT_EQ(chat.histories[QStringLiteral("t1")][0]->text(), QStringLiteral("edited"));
    b.text = QStringLiteral("sent");
    chat.replaceChatMessage(QStringLiteral("t1"), ChatMessage(b));
    EXPECT_EQ(chat.histories[QStringLiteral("t1")][1]->text(), QStringLiteral("sent"));
    chat.replaceChatMessage(QStringLiteral("t1"), ChatMessage()); // no id: nothing
    chat.pins.insert(QStringLiteral("t1"), {});
    chat.topics.insert(QStringLiteral("t1"), {});
    chat.removeChatThreads({QStringLiteral("t1")});
    EXPECT_TRUE(chat.histories.isEmpty());
    EXPECT_TRUE(chat.pins.isEmpty());
    EXPECT_TRUE(chat.topics.isEmpty());
}

} // namespace
} // namespace vesk
