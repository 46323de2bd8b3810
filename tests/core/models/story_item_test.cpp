#include "core/models/story_item.h"

#include "core/models/json_readers.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

Instant at(const char16_t* text)
{
    return *Instant::parseIso8601(text);
}

TEST(StoryItem, LifeIsCappedAtTwentyFourHours)
{
    const StoryItem longExpiry = StoryItem::fromJson(jo(R"({"created_at":"2024-05-01T10:00:00Z","expires_at":"2024-05-02T12:00:00Z"})"));
    EXPECT_EQ(longExpiry.activeUntil(), at(u"2024-05-02T10:00:00Z"));
    const StoryItem shortExpiry = StoryItem::fromJson(jo(R"({"created_at":"2024-05-01T10:00:00Z","expires_at":"2024-05-01T11:00:00Z"})"));
    EXPECT_EQ(shortExpiry.activeUntil(), at(u"2024-05-01T11:00:00Z"));
    EXPECT_TRUE(shortExpiry.isActiveAt(at(u"2024-05-01T10:59:59.999999Z")));
    EXPECT_FALSE(shortExpiry.isActiveAt(at(u"2024-05-01T11:00:00Z")));
    EXPECT_TRUE(longExpiry.isActiveAt(at(u"2024-05-02T09:59:59Z")));
    EXPECT_FALSE(longExpiry.isActiveAt(at(u"2024-05-02T10:00:00Z")));

    const StoryItem off = StoryItem::fromJson(jo(R"({"created_at":"2024-05-01T10:00:00Z","expires_at":"2024-05-01T11:00:00Z","is_active":false})"));
    EXPECT_FALSE(off.isActiveAt(at(u"2024-05-01T10:30:00Z")));
    EXPECT_FALSE(StoryItem::fromJson(jo(R"({"active":false,"is_active":true})")).isActive());
    EXPECT_TRUE(StoryItem::fromJson(jo(R"({"active":"false"})")).isActive());

    const StoryItem noExpiry = StoryItem::fromJson(jo(R"({"created_at":"2024-05-01T10:00:00Z"})"));
    EXPECT_FALSE(noExpiry.isActiveAt(models::now()));
}

TEST(StoryItem, ReplyAndReactionSwitches)
{
    struct Case {
        const char* json;
        bool reply;
        bool react;
    };
    const Case cases[] = {
        {"{}", true, true},
        {R"({"can_reply":false})", false, false},
        {R"({"can_reply":false,"can_react":true})", false, true},
        {R"({"can_reply":true,"replies_enabled":false})", false, true},
        {R"({"can_reply":"true"})", false, false},
        {R"({"viewer":{"can_reply":false}})", false, false},
        {R"({"reactions_enabled":false})", true, false},
        {R"({"can_react":null,"viewer":{"can_react":false}})", true, false},
    };
    for (const Case& c : cases) {
        const StoryItem story = StoryItem::fromJson(jo(c.json));
        EXPECT_EQ(story.canReply(), c.reply) << c.json;
        EXPECT_EQ(story.canReact(), c.react) << c.json;
    }
}

TEST(StoryItem, LiveAndSharedContent)
{
    const StoryItem live = StoryItem::fromJson(jo(R"({"live_stream_id":5,"live_status":"LIVE"})"));
    EXPECT_TRUE(live.isLivePublication());
    EXPECT_EQ(live.liveStatus(), QStringLiteral("live"));
    const StoryItem capital = StoryItem::fromJson(jo(R"({"shared_content_kind":"Post","shared_content_id":"1"})"));
    EXPECT_EQ(capital.sharedContentKind(), QStringLiteral("Post"));
    EXPECT_FALSE(capital.isContentRepost());
    EXPECT_FALSE(StoryItem::fromJson(jo(R"({"shared_content_kind":"short"})")).isContentRepost());
    EXPECT_TRUE(StoryItem::fromJson(jo(R"({"shared_content_kind":"short","shared_content_id":" 9 "})")).isContentRepost());
}

TEST(StoryItem, FieldsAndSourceUser)
{
    const StoryItem story = StoryItem::fromJson(jo(R"({"id":1,"user":{"id":"u"},"text":"t","media_url":"/media/s.jpg",
        "stats":{"views":4},"seen":true,"viewer":{"has_liked":true},"is_ad":true,"vesk":{"id":"v"},"mature_content":1})"));
    EXPECT_EQ(story.id(), QStringLiteral("1"));
    EXPECT_EQ(story.caption(), QStringLiteral("t"));
    EXPECT_EQ(story.imageUrl(), QStringLiteral("https://web.vesk.test/api/media/s.jpg"));
    EXPECT_EQ(story.mediaType(), QStringLiteral("image"));
    EXPECT_EQ(story.viewsCount(), 4);
    EXPECT_TRUE(story.hasSeen());
    EXPECT_TRUE(story.hasLiked());
    EXPECT_FALSE(story.isOwner());
    EXPECT_FALSE(story.matureContent());
    EXPECT_TRUE(story.adDisclosure().isAd());
    EXPECT_EQ(story.sourceUser().id(), QStringLiteral("v"));
    EXPECT_EQ(StoryItem::fromJson(jo(R"({"user":{"id":"u"}})")).sourceUser().id(), QStringLiteral("u"));
}

TEST(StoryHighlightItem, CountsVisibleStoriesAndAuthor)
{
    const StoryHighlightItem counted = StoryHighlightItem::fromJson(jo(R"({"stories_count":7,"stories":[],
        "stories_preview":[{"id":"p1"},{"id":"p2"},3]})"));
    EXPECT_EQ(counted.storiesCount(), 7);
    ASSERT_EQ(counted.visibleStories().size(), 2u);
    EXPECT_EQ(counted.visibleStories()[0].id(), QStringLiteral("p1"));
    EXPECT_EQ(counted.title(), QStringLiteral("Highlight"));
    EXPECT_FALSE(counted.author());

    const StoryHighlightItem full = StoryHighlightItem::fromJson(jo(R"({"stories":[{"id":"s1"}],"stories_preview":[{"id":"p1"}],
        "user":{"id":"u"},"viewer":{"is_owner":true}})"));
    EXPECT_EQ(full.storiesCount(), 1);
    EXPECT_EQ(full.visibleStories()[0].id(), QStringLiteral("s1"));
    ASSERT_TRUE(full.author());
    EXPECT_EQ(full.author()->id(), QStringLiteral("u"));
    EXPECT_TRUE(full.canEdit());
    EXPECT_EQ(StoryHighlightItem::fromJson(jo(R"({"count":"x","stories_preview":[{},{}]})")).storiesCount(), 2);
}

} // namespace
