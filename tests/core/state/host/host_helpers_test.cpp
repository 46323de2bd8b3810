#include "core/state/host/keyed_flights.h"
#include "core/state/host/neutral_chat_access.h"
#include "core/state/host/neutral_community_access.h"
#include "core/state/host/ordered_string_map.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/one_shot.h"
#include "tests/core/state/host/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(OrderedStringMapTest, KeepsInsertionOrderAcrossReplaceMoveAndRemoval)
{
    OrderedStringMap<int> map;
    map.insert(QStringLiteral("a"), 1);
    map.insert(QStringLiteral("b"), 2);
    map.insert(QStringLiteral("c"), 3);
    map.insert(QStringLiteral("a"), 10); // replaced in place
    EXPECT_EQ(map.keys(), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(map.values(), QList<int>({10, 2, 3}));
    EXPECT_TRUE(map.moveToEnd(QStringLiteral("a")));
    EXPECT_FALSE(map.moveToEnd(QStringLiteral("zzz")));
    EXPECT_EQ(map.keys(), QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    map.removeOldest();
    EXPECT_EQ(map.keys(), QStringList({QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(map.take(QStringLiteral("c")), std::optional<int>(3));
    EXPECT_FALSE(map.take(QStringLiteral("c")).has_value());
    ASSERT_NE(map.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(*map.find(QStringLiteral("a")), 10);
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    map.removeOldest(); // nothing to remove
    EXPECT_TRUE(map.keys().isEmpty());
}

QCoro::Task<int> awaitGate(OneShot<int> gate, int* starts)
{
    ++*starts;
    co_return co_await gate.wait();
}

TEST(KeyedFlightsTest, CallersOfOneKeyShareOneBodyUntilItEnds)
{
    KeyedFlights<int> flights;
    OneShot<int> gate;
    int starts = 0;
    const auto start = [&] { return awaitGate(gate, &starts); };
    test::TaskProbe<int> first(flights.run(QStringLiteral("k"), start));
    test::TaskProbe<int> second(flights.run(QStringLiteral("k"), start));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(flights.contains(QStringLiteral("k")));
    gate.complete(7);
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(first.value(), 7);
    EXPECT_EQ(second.value(), 7);
    EXPECT_FALSE(flights.contains(QStringLiteral("k")));
    // After the end a new run starts a fresh body (the gate is already set).
    EXPECT_EQ(blockingWait(flights.run(QStringLiteral("k"), start)), 7);
    EXPECT_EQ(starts, 2);
}

TEST(KeyedFlightsTest, AnOlderBodyNeverRemovesTheNewerEntryAndFailuresReachEveryCaller)
{
    KeyedFlights<int> flights;
    OneShot<int> oldGate;
    OneShot<int> newGate;
    int starts = 0;
    test::TaskProbe<int> old(flights.run(QStringLiteral("k"), [&] { return awaitGate(oldGate, &starts); }));
    flights.clear();
    test::TaskProbe<int> fresh(flights.run(QStringLiteral("k"), [&] { return awaitGate(newGate, &starts); }));
    test::TaskProbe<int> joined(flights.run(QStringLiteral("k"), [&] { return awaitGate(oldGate, &starts); }));
    EXPECT_EQ(starts, 2);
    oldGate.complete(1);
    EXPECT_EQ(old.value(), 1);
    EXPECT_TRUE(flights.contains(QStringLiteral("k")));
    newGate.fail(std::make_exception_ptr(StateError(QStringLiteral("boom"))));
    EXPECT_EQ(fresh.errorText(), QStringLiteral("Bad state: boom"));
    EXPECT_EQ(joined.errorText(), QStringLiteral("Bad state: boom"));
    EXPECT_FALSE(flights.contains(QStringLiteral("k")));
}

TEST(NeutralCommunityAccessTest, RecordsTheBlockedAuthorOnceAndUnblockLiftsIt)
{
    NeutralCommunityAccess community;
    community.collections.insert(QStringLiteral("post:1"), {{}, {}, 3, QStringLiteral("cursor")});
    const CommunityAccess::CommentFilter same = [](const QList<CommentItem>& comments) { return comments; };
    community.transformCommentCollections(same, QStringLiteral("42"));
    community.transformCommentCollections(same, QStringLiteral("42"));
    const auto& collection = community.collections[QStringLiteral("post:1")];
    EXPECT_EQ(collection.revision, 4);
    EXPECT_TRUE(collection.cursor.isEmpty());
    EXPECT_TRUE(collection.blockedAuthors.contains(QStringLiteral("42")));
    community.unblockCommentAuthor(QStringLiteral("42"));
    community.unblockCommentAuthor(QStringLiteral("42"));
    EXPECT_EQ(community.collections[QStringLiteral("post:1")].revision, 5);
}

TEST(NeutralChatAccessTest, ReplacesAMessageByIdOrClientIdAndDropsRemovedThreadsWithTheirTables)
{
    NeutralChatAccess chat;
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
