#include "core/models/comment_item.h"
#include "core/models/live_chat.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

QStringList texts(const LiveChatSnapshot& snapshot)
{
    QStringList out;
    for (const LiveChatLine& line : snapshot.messages()) {
        out.append(line.text());
    }
    return out;
}

JsonObject line(int id, int second, const char* text)
{
    return JsonObject{{QStringLiteral("id"), QString::number(id)},
                      {QStringLiteral("text"), QString::fromUtf8(text)},
                      {QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:%1Z").arg(second, 2, 10, QLatin1Char('0'))}};
}

TEST(LiveChatSnapshot, PageOrderAndDeltaCount)
{
    const LiveChatSnapshot page = LiveChatSnapshot::fromJson(jo(R"({"results":[{"text":"r1"},{"text":"r2"}],
        "added":[{"text":"a"}],"updated":[{"text":"u"},7],"messages":[{"text":"ignored"}]})"));
    EXPECT_EQ(texts(page), (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("a"), QStringLiteral("u")}));
    EXPECT_EQ(page.deltaCount(), 2);
    EXPECT_TRUE(page.canSendChat());
    EXPECT_FALSE(page.canModerateChat());
    EXPECT_FALSE(page.retryAfterUntil());
    const LiveChatSnapshot withDeleted = LiveChatSnapshot::fromJson(jo(R"({"added":[{"text":"a"}],"updated":[{"text":"u"}],"deleted_ids":"a,b"})"));
    EXPECT_EQ(withDeleted.deltaCount(), 4);
    EXPECT_EQ(LiveChatSnapshot::fromJson(jo(R"({"messages":[{"text":"m"}]})")).messages().size(), 1u);
}

TEST(LiveChatMerge, UpdatesReplaceAndDeletionsStick)
{
    const LiveChatSnapshot current = LiveChatSnapshot::fromJson(JsonObject{
        {QStringLiteral("results"), JsonArray{JsonValue(line(1, 1, "one")), JsonValue(line(2, 2, "two"))}},
        {QStringLiteral("next_cursor"), QStringLiteral("c1")}});
    JsonObject updated = line(1, 1, "one edited");
    updated.insert(QStringLiteral("reactions"), JsonArray{JsonValue(JsonObject{{QStringLiteral("emoji"), QStringLiteral("👍")}, {QStringLiteral("count"), 1}})});
    const LiveChatSnapshot page = LiveChatSnapshot::fromJson(JsonObject{
        {QStringLiteral("updated"), JsonArray{JsonValue(updated)}}, {QStringLiteral("deleted_ids"), JsonArray{JsonValue(2)}}});
    const LiveChatSnapshot merged = mergeLiveChatSnapshots(current, page);
    EXPECT_EQ(texts(merged), QStringList{QStringLiteral("one edited")});
    EXPECT_EQ(merged.messages()[0].reactions().size(), 1u);
    EXPECT_EQ(merged.deletedIds(), QStringList{QStringLiteral("2")});
    EXPECT_EQ(merged.nextCursor(), QStringLiteral("c1"));

    const LiveChatSnapshot again = LiveChatSnapshot::fromJson(JsonObject{
        {QStringLiteral("added"), JsonArray{JsonValue(line(2, 2, "two"))}}, {QStringLiteral("next_cursor"), QStringLiteral("c2")}});
    const LiveChatSnapshot later = mergeLiveChatSnapshots(merged, again);
    EXPECT_EQ(texts(later), QStringList{QStringLiteral("one edited")});
    EXPECT_EQ(later.nextCursor(), QStringLiteral("c2"));
}

TEST(LiveChatMerge, LinesWithoutIdsAndWithoutTimes)
{
    const LiveChatSnapshot page = LiveChatSnapshot::fromJson(jo(R"({"results":[
        {"text":"same","author_id":"u","name":"n","created_at":"2024-05-01T10:00:05Z"},
        {"text":"same","author_id":"u","name":"n","created_at":"2024-05-01T10:00:05Z"},
        {"text":"b other","author_id":"u","name":"n","created_at":"2024-05-01T10:00:05Z"},
        {"text":"a other","author_id":"u","name":"n","created_at":"2024-05-01T10:00:05Z"},
        {"id":"z","text":"untimed"},
        {"id":"t","text":"timed","created_at":"2024-05-01T10:00:01Z"}]})"));
    const LiveChatSnapshot merged = mergeLiveChatSnapshots(LiveChatSnapshot(), page);
    EXPECT_EQ(texts(merged), (QStringList{QStringLiteral("untimed"), QStringLiteral("timed"), QStringLiteral("a other"),
                                          QStringLiteral("b other"), QStringLiteral("same")}));
}

TEST(LiveChatMerge, KeepsTheNewestByMicrosecondsThenKey)
{
    JsonArray currentLines;
    for (int i = 0; i < 150; ++i) {
        JsonObject l{{QStringLiteral("id"), QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {QStringLiteral("text"), QStringLiteral("c%1").arg(i)},
                     {QStringLiteral("created_at"), Instant::fromMicros(1'714'557'600'000'000LL + i * 2).toIso8601Utc()}};
        currentLines.append(l);
    }
    JsonArray newLines;
    for (int i = 0; i < 100; ++i) {
        JsonObject l{{QStringLiteral("id"), QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {QStringLiteral("text"), QStringLiteral("n%1").arg(i)},
                     {QStringLiteral("created_at"), Instant::fromMicros(1'714'557'600'000'000LL + i * 2 + 1).toIso8601Utc()}};
        newLines.append(l);
    }
    const LiveChatSnapshot current = LiveChatSnapshot::fromJson(JsonObject{{QStringLiteral("results"), currentLines}});
    const LiveChatSnapshot next = LiveChatSnapshot::fromJson(JsonObject{{QStringLiteral("added"), newLines}});
    const LiveChatSnapshot merged = mergeLiveChatSnapshots(current, next);
    ASSERT_EQ(merged.messages().size(), 200u);
    // Times interleave by one microsecond: the oldest fifty go.
    EXPECT_EQ(merged.messages().front().id(), QStringLiteral("c025"));
    EXPECT_EQ(merged.messages().back().id(), QStringLiteral("c149"));
    for (size_t i = 1; i < merged.messages().size(); ++i) {
        EXPECT_LE(merged.messages()[i - 1].createdAt()->micros(), merged.messages()[i].createdAt()->micros());
    }
    EXPECT_EQ(mergeLiveChatSnapshots(current, next, {.maxMessages = 400}).messages().size(), 250u);
    EXPECT_TRUE(mergeLiveChatSnapshots(current, next, {.maxMessages = -1}).messages().empty());

    // Equal times order by key.
    const LiveChatSnapshot tied = LiveChatSnapshot::fromJson(jo(R"({"results":[
        {"id":"b","created_at":"2024-05-01T10:00:00.000001Z"},{"id":"a","created_at":"2024-05-01T10:00:00.000001Z"}]})"));
    const LiveChatSnapshot sorted = mergeLiveChatSnapshots(LiveChatSnapshot(), tied);
    EXPECT_EQ(sorted.messages()[0].id(), QStringLiteral("a"));
}

TEST(LiveChatSnapshot, CopyWithAndRetryAfter)
{
    const Instant until = Instant::fromSeconds(100);
    const LiveChatSnapshot waiting = LiveChatSnapshot().copyWith({.deltaCount = 0, .retryAfterUntil = until});
    EXPECT_EQ(waiting.retryAfterUntil(), until);
    EXPECT_FALSE(waiting.copyWith({.retryAfterUntil = until, .clearRetryAfter = true}).retryAfterUntil());
    EXPECT_EQ(waiting.copyWith({.canSendChat = false}).retryAfterUntil(), until);
    EXPECT_FALSE(waiting.copyWith({.canSendChat = false}).canSendChat());
}

TEST(LiveChatLine, NamesCommentsAndBans)
{
    const LiveChatLine anonymous = LiveChatLine::fromJson(jo(R"({"author":{},"text":"hi","user_id":5})"));
    EXPECT_EQ(anonymous.authorName(), QStringLiteral("user"));
    EXPECT_FALSE(anonymous.author());
    EXPECT_EQ(anonymous.authorId(), QStringLiteral("5"));
    const CommentItem comment = anonymous.asComment();
    EXPECT_EQ(comment.author().displayName(), QStringLiteral("user"));
    EXPECT_EQ(comment.author().username(), QStringLiteral("user"));
    EXPECT_EQ(comment.author().id(), QStringLiteral("5"));
    EXPECT_TRUE(comment.author().presenceVisible() && comment.author().isActive());
    EXPECT_EQ(comment.createdAt(), Instant());
    EXPECT_TRUE(comment.id().isEmpty());
    EXPECT_FALSE(comment.canEdit());

    const LiveChatLine reacted = LiveChatLine::fromJson(jo(R"({"id":"l","user":{"username":"kat"},"reactions":[{"count":2},{"count":3}],
        "my_reaction":"🔥","viewer":{"can_delete":true},"created_at":"2024-05-01T10:00:00Z"})"));
    EXPECT_EQ(reacted.authorName(), QStringLiteral("kat"));
    const CommentItem reactedComment = reacted.asComment();
    EXPECT_EQ(reactedComment.likes(), 5);
    EXPECT_TRUE(reactedComment.liked());
    EXPECT_TRUE(reactedComment.canDelete());
    EXPECT_EQ(reactedComment.author().username(), QStringLiteral("kat"));
    EXPECT_EQ(reactedComment.createdAt(), *Instant::parseIso8601(u"2024-05-01T10:00:00Z"));

    EXPECT_EQ(LiveChatBanItem::fromJson(jo(R"({"scope":"vesk"})")).scope(), QStringLiteral("vesk"));
    EXPECT_EQ(LiveChatBanItem::fromJson(jo(R"({"scope":"Vesk"})")).scope(), QStringLiteral("stream"));
    EXPECT_EQ(LiveChatBanItem::fromJson(JsonObject()).scope(), QStringLiteral("stream"));
}

} // namespace
