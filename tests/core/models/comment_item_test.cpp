#include "core/models/comment_item.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

TEST(CommentItem, FirstPresentTextAndReplyTarget)
{
    EXPECT_EQ(CommentItem::fromJson(jo(R"({"text":"t"})")).text(), QStringLiteral("t"));
    EXPECT_EQ(CommentItem::fromJson(jo(R"({"body":"","text":"t"})")).text(), QString());
    const CommentItem none = CommentItem::fromJson(JsonObject());
    EXPECT_FALSE(none.replyToUsername());
    EXPECT_FALSE(none.replyToUser());
    EXPECT_FALSE(none.replyPreview());
    EXPECT_FALSE(none.id().isEmpty());
    const CommentItem target = CommentItem::fromJson(jo(R"({"reply_to":{"id":"u"}})"));
    EXPECT_EQ(target.replyToUsername(), std::optional<QString>(QString()));
    ASSERT_TRUE(target.replyToUser());
    EXPECT_EQ(target.replyToUser()->id(), QStringLiteral("u"));
}

TEST(CommentItem, RepliesAndTheirCount)
{
    const CommentItem listed = CommentItem::fromJson(jo(R"({"replies":[{"id":"a","parent_id":1},{"id":"b"}]})"));
    ASSERT_EQ(listed.replies().size(), 2u);
    EXPECT_EQ(listed.replies()[0].parentId(), QStringLiteral("1"));
    EXPECT_EQ(listed.repliesCount(), 2);
    const CommentItem counted = CommentItem::fromJson(jo(R"({"replies":9})"));
    EXPECT_TRUE(counted.replies().empty());
    EXPECT_EQ(counted.repliesCount(), 9);
    EXPECT_EQ(CommentItem::fromJson(jo(R"({"replies":[{"id":"a"}],"replies_count":12})")).repliesCount(), 12);
    EXPECT_EQ(CommentItem::fromJson(jo(R"({"replies":9,"stats":{"replies":4}})")).repliesCount(), 4);
    EXPECT_EQ(CommentItem::fromJson(jo(R"({"replies":9.5})")).repliesCount(), 0);
}

TEST(CommentItem, ReplyNestingIsBounded)
{
    JsonObject comment{{QStringLiteral("id"), QStringLiteral("leaf")}};
    for (int i = 0; i < 200; ++i) {
        comment = JsonObject{{QStringLiteral("id"), QString::number(i)}, {QStringLiteral("replies"), JsonArray{JsonValue(comment)}}};
    }
    const CommentItem top = CommentItem::fromJson(comment);
    int depth = 0;
    const CommentItem* at = &top;
    while (!at->replies().empty()) {
        at = &at->replies().front();
        ++depth;
    }
    EXPECT_EQ(depth, CommentItem::kMaxReplyDepth);
    EXPECT_EQ(at->repliesCount(), 0);
}

TEST(CommentItem, FlagsReactionsAndVesk)
{
    const CommentItem comment = CommentItem::fromJson(jo(R"({"can_edit":false,"viewer":{"can_edit":true,"can_delete":true,"is_liked":true},
        "reactions":[{"emoji":"🔥","count":"2"},{"emoji":"x"},5],"author_vesk":{"id":"v","title":"V"},"author":{"id":"u"},
        "image":"/media/i.png","replies_has_more":"true","edited_at":"2024-01-01T00:00:00Z"})"));
    EXPECT_FALSE(comment.canEdit());
    EXPECT_TRUE(comment.canDelete());
    EXPECT_TRUE(comment.liked());
    ASSERT_EQ(comment.reactions().size(), 2u);
    EXPECT_EQ(comment.reactions()[0], CommentReaction(QStringLiteral("🔥"), 2));
    EXPECT_EQ(comment.reactions()[1].count(), 0);
    EXPECT_EQ(comment.sourceUser().id(), QStringLiteral("v"));
    EXPECT_EQ(comment.imageUrl(), QStringLiteral("/media/i.png"));
    EXPECT_FALSE(comment.repliesHasMore());
    EXPECT_TRUE(comment.editedAt());
    EXPECT_EQ(CommentItem::fromJson(jo(R"({"author":{"id":"u"}})")).sourceUser().id(), QStringLiteral("u"));
}

TEST(CommentItem, CopyWithCannotRemoveThePreview)
{
    const CommentItem comment = CommentItem::fromJson(jo(R"({"id":"c","reply_preview":{"id":"q","author":{"name":"A"},"body":"b","has_image":true}})"));
    EXPECT_EQ(comment.copyWith({}), comment);
    ASSERT_TRUE(comment.copyWith({.text = QStringLiteral("x")}).replyPreview());
    const CommentItem changed = comment.copyWith({.likes = 3, .text = QStringLiteral("new")});
    EXPECT_EQ(changed.likes(), 3);
    EXPECT_EQ(changed.text(), QStringLiteral("new"));
    EXPECT_EQ(changed.id(), QStringLiteral("c"));

    const CommentReplyPreview preview = *comment.replyPreview();
    EXPECT_EQ(preview.authorName(), QStringLiteral("A"));
    const CommentReplyPreview hidden = preview.hidden();
    EXPECT_EQ(hidden.id(), QStringLiteral("q"));
    EXPECT_EQ(hidden.authorName(), QStringLiteral("A"));
    EXPECT_TRUE(hidden.body().isEmpty());
    EXPECT_FALSE(hidden.hasImage());
    EXPECT_TRUE(hidden.deleted());
}

} // namespace
