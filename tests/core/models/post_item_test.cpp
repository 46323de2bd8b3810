#include "core/models/creator_channel_post_item.h"
#include "core/models/json_readers.h"
#include "core/models/post_item.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using vesk::test::jo;
using vesk::test::js;

namespace {

TEST(PostItem, EmptyMapGivesDefaults)
{
    const qint64 before = models::now().micros();
    const PostItem post = PostItem::fromJson(JsonObject());
    EXPECT_FALSE(post.id().isEmpty());
    EXPECT_EQ(post.author(), TolvaneUser());
    EXPECT_EQ(post.vesk(), nullptr);
    EXPECT_EQ(post.status(), QStringLiteral("published"));
    EXPECT_EQ(post.contentFormat(), QStringLiteral("post"));
    EXPECT_EQ(post.mediaLayout(), QStringLiteral("sequence"));
    EXPECT_EQ(post.textFormat(), QStringLiteral("plain"));
    EXPECT_EQ(post.linkPreviewPosition(), QStringLiteral("below"));
    EXPECT_EQ(post.repeatInterval(), QStringLiteral("none"));
    EXPECT_EQ(post.audience(), QStringLiteral("public"));
    EXPECT_TRUE(post.commentsEnabled());
    EXPECT_TRUE(post.allowReposts());
    EXPECT_EQ(post.likes() + post.comments() + post.reposts() + post.views(), 0);
    EXPECT_TRUE(post.mediaItems().empty());
    EXPECT_TRUE(post.mediaUrls().isEmpty());
    EXPECT_GT(post.createdAt().micros(), before);
    EXPECT_FALSE(post.linkAttachment().hasUrl());
    EXPECT_FALSE(post.isAd());
    EXPECT_TRUE(post.isPublished());
    EXPECT_EQ(post.publicationKey(), QStringLiteral("post:") + post.id());
}

TEST(PostItem, MetaFallbacksAndDiscussion)
{
    EXPECT_EQ(PostItem::fromJson(jo(R"({"meta":{"title":"M"}})")).title(), QStringLiteral("M"));
    EXPECT_EQ(PostItem::fromJson(jo(R"({"title":"","meta":{"title":"M"}})")).title(), QString());
    EXPECT_EQ(PostItem::fromJson(jo(R"({"meta":{"text_format":"markdown","tags":"a,b"}})")).tags().size(), 2);
    EXPECT_EQ(PostItem::fromJson(jo(R"({"discussion":{"thread_id":42}})")).discussionThreadId(), QStringLiteral("group-42"));
    EXPECT_EQ(PostItem::fromJson(jo(R"({"discussion":{"chat_id":"group-7","thread_id":1}})")).discussionThreadId(),
              QStringLiteral("group-7"));
    EXPECT_TRUE(PostItem::fromJson(jo(R"({"discussion":{"chat_id":""}})")).discussionThreadId().isEmpty());
    const PostItem live = PostItem::fromJson(jo(R"({"meta":{"live_stream_id":" 9 ","live_status":"LIVE"}})"));
    EXPECT_TRUE(live.isLivePublication());
    EXPECT_EQ(live.liveStreamId(), QStringLiteral("9"));
    EXPECT_EQ(live.liveStatus(), QStringLiteral("live"));
}

TEST(PostItem, MediaIsSortedDroppedAndCollected)
{
    const PostItem post = PostItem::fromJson(jo(R"({"media":[
        {"id":"b","image_url":"/media/b.jpg","sort_order":2},
        {"id":"x","title":"no media"},
        {"id":"a","image_url":"/media/a.jpg","sort_order":1},
        {"id":"c","image_url":"/media/c.jpg","sort_order":1}]})"));
    ASSERT_EQ(post.mediaItems().size(), 3u);
    EXPECT_EQ(post.mediaItems()[0].id(), QStringLiteral("a"));
    EXPECT_EQ(post.mediaItems()[1].id(), QStringLiteral("c"));
    EXPECT_EQ(post.mediaItems()[2].id(), QStringLiteral("b"));
    EXPECT_EQ(post.mediaUrls(), (QStringList{QStringLiteral("https://web.vesk.test/api/media/a.jpg"),
                                             QStringLiteral("https://web.vesk.test/api/media/c.jpg"),
                                             QStringLiteral("https://web.vesk.test/api/media/b.jpg")}));
    EXPECT_EQ(post.mediaUrl(), QStringLiteral("https://web.vesk.test/api/media/a.jpg"));

    const PostItem plain = PostItem::fromJson(jo(R"({"images":["/media/1.jpg", "", "https://cdn.vesk.test/2.jpg"]})"));
    EXPECT_TRUE(plain.mediaItems().empty());
    EXPECT_EQ(plain.mediaUrls(), (QStringList{QStringLiteral("https://web.vesk.test/api/media/1.jpg"),
                                              QStringLiteral("https://cdn.vesk.test/2.jpg")}));

    const PostItem urlOnly = PostItem::fromJson(jo(R"({"media":[{"url":"https://cdn.vesk.test/u.jpg"}]})"));
    EXPECT_TRUE(urlOnly.mediaItems().empty());
    EXPECT_EQ(urlOnly.mediaUrls(), QStringList{QStringLiteral("https://cdn.vesk.test/u.jpg")});

    const PostItem single = PostItem::fromJson(jo(R"({"media":{"url":"https://cdn.vesk.test/o.jpg"}})"));
    EXPECT_EQ(single.mediaUrls(), QStringList{QStringLiteral("https://cdn.vesk.test/o.jpg")});

    const PostItem direct = PostItem::fromJson(jo(R"({"image_url":"/media/d.jpg"})"));
    EXPECT_EQ(direct.mediaUrls(), QStringList{QStringLiteral("https://web.vesk.test/api/media/d.jpg")});

    // A present direct key wins even over the media list.
    const PostItem both = PostItem::fromJson(jo(R"({"cover_url":"https://cdn.vesk.test/c.jpg","media":["/media/m.jpg"]})"));
    EXPECT_EQ(both.mediaUrl(), QStringLiteral("https://cdn.vesk.test/c.jpg"));
    EXPECT_EQ(both.mediaUrls(), QStringList{QStringLiteral("https://web.vesk.test/api/media/m.jpg")});
}

TEST(PostMediaItem, PreviewTypeAndAspect)
{
    const PostMediaItem poster = PostMediaItem::fromJson(jo(R"({"video":"https://cdn.vesk.test/v.mp4","poster":"https://cdn.vesk.test/p.jpg"})"));
    EXPECT_TRUE(poster.isVideo());
    EXPECT_EQ(poster.mediaType(), QStringLiteral("video"));
    EXPECT_EQ(poster.previewUrl(), QStringLiteral("https://cdn.vesk.test/p.jpg"));
    EXPECT_DOUBLE_EQ(poster.aspectRatio(), 1.7777777777777777);
    const PostMediaItem bare = PostMediaItem::fromJson(jo(R"({"video_url":"https://cdn.vesk.test/v.mp4","type":"IMAGE"})"));
    EXPECT_EQ(bare.mediaType(), QStringLiteral("image"));
    EXPECT_TRUE(bare.isVideo());
    EXPECT_EQ(bare.previewUrl(), QStringLiteral("https://cdn.vesk.test/v.mp4"));
    const PostMediaItem image = PostMediaItem::fromJson(jo(R"({"image":"a.jpg","width":300,"height":"200"})"));
    EXPECT_DOUBLE_EQ(image.aspectRatio(), 1.5);
    EXPECT_DOUBLE_EQ(PostMediaItem::fromJson(jo(R"({"image":"a.jpg","width":300})")).aspectRatio(), 1.0);
}

TEST(PostItem, RepostRowTakesCountersAndKeyFromTheRepostedPost)
{
    const PostItem repost = PostItem::fromJson(jo(R"({"id":"r1","likes_count":99,"comments_count":50,"reposts_count":3,
        "liked":true,"repost":{"id":"post:17","stats":{"likes":5,"comments":"2"},"comment":"look"}})"));
    EXPECT_TRUE(repost.isRepost());
    EXPECT_EQ(repost.likes(), 5);
    EXPECT_EQ(repost.comments(), 2);
    EXPECT_EQ(repost.reposts(), 0);
    EXPECT_EQ(repost.views(), -1);
    EXPECT_FALSE(repost.liked());
    EXPECT_EQ(repost.publicationKey(), QStringLiteral("post-repost:17"));
    EXPECT_EQ(repost.commentContentId(), QStringLiteral("17"));
    EXPECT_EQ(repost.repostText(), QStringLiteral("look"));

    const PostItem rowViews = PostItem::fromJson(jo(R"({"repost_id":"9","stats":{"views":12},"repost":{"viewer":{"is_liked":true}}})"));
    EXPECT_EQ(rowViews.views(), 12);
    EXPECT_TRUE(rowViews.liked());
    EXPECT_EQ(rowViews.publicationKey(), QStringLiteral("post-repost:9"));

    const PostItem flat = PostItem::fromJson(jo(R"({"id":"p","likes_count":99,"views":"7","stats":{"comments":4}})"));
    EXPECT_EQ(flat.likes(), 99);
    EXPECT_EQ(flat.views(), 7);
    EXPECT_EQ(flat.comments(), 4);
    EXPECT_EQ(flat.commentContentId(), QStringLiteral("p"));
}

TEST(PostItem, ViewerFlagsNeedExactTrue)
{
    EXPECT_FALSE(PostItem::fromJson(jo(R"({"liked":"true"})")).liked());
    EXPECT_TRUE(PostItem::fromJson(jo(R"({"viewer":{"is_liked":true}})")).liked());
    EXPECT_TRUE(PostItem::fromJson(jo(R"({"repost":{"id":"1"},"is_saved":true})")).saved());
    EXPECT_TRUE(PostItem::fromJson(jo(R"({"viewer":{"is_pinned":true,"can_edit":true,"is_locked":true}})")).pinned());
    EXPECT_FALSE(PostItem::fromJson(jo(R"({"viewer":{"can_edit":1}})")).canEdit());
    const PostItem ad = PostItem::fromJson(jo(R"({"is_ad":true})"));
    EXPECT_TRUE(ad.isAd());
    EXPECT_EQ(ad.adDisclosure().label(), QStringLiteral("Реклама"));
    EXPECT_FALSE(PostItem::fromJson(jo(R"({"is_ad":"true"})")).isAd());
}

TEST(PostItem, SourceUserTakesTheAuthorsAvatarUnlessRepost)
{
    const char* base = R"({"author":{"id":"u","avatar_url":"https://cdn.vesk.test/u.png"},"vesk":{"id":"v","title":"V"}%1})";
    const PostItem post = PostItem::fromJson(jo(QString::fromUtf8(base).arg(QString()).toUtf8().constData()));
    EXPECT_EQ(post.sourceUser().id(), QStringLiteral("v"));
    EXPECT_EQ(post.sourceUser().avatarUrl(), QStringLiteral("https://cdn.vesk.test/u.png"));
    const PostItem repost = PostItem::fromJson(
        jo(QString::fromUtf8(base).arg(QStringLiteral(",\"repost_id\":\"5\"")).toUtf8().constData()));
    EXPECT_TRUE(repost.sourceUser().avatarUrl().isEmpty());
    EXPECT_EQ(PostItem::fromJson(jo(R"({"author":{"id":"u"}})")).sourceUser().id(), QStringLiteral("u"));
    ASSERT_NE(repost.originalVesk(), nullptr);
    EXPECT_EQ(repost.originalVesk()->id(), QStringLiteral("v"));
    EXPECT_EQ(post.originalVesk(), nullptr);
}

TEST(PostItem, CopyWithKeepsUngivenAndDerivesNothing)
{
    const PostItem post = PostItem::fromJson(jo(R"({"id":"p","vesk":{"id":"v"},"media":["/media/a.jpg"],
        "recommendation":{"position":3}})"));
    EXPECT_EQ(post.copyWith({}), post);
    EXPECT_EQ(post.recommendationPosition(), 3);
    const PostItem changed = post.copyWith({.adDisclosure = AdDisclosure::fromJson(js(R"({"is_ad":true})")),
                                            .likes = 5,
                                            .mediaItems = std::vector<PostMediaItem>{}});
    EXPECT_EQ(changed.likes(), 5);
    EXPECT_FALSE(changed.isAd());
    EXPECT_TRUE(changed.adDisclosure().isAd());
    EXPECT_EQ(changed.mediaUrls().size(), 1);
    ASSERT_NE(changed.vesk(), nullptr);
    EXPECT_EQ(changed.vesk()->id(), QStringLiteral("v"));
    EXPECT_EQ(changed.id(), QStringLiteral("p"));
    const PostItem moved = post.copyWith({.vesk = VeskItem::fromJson(jo(R"({"id":"w"})")), .recommendationPosition = 9});
    EXPECT_EQ(moved.vesk()->id(), QStringLiteral("w"));
    EXPECT_EQ(moved.recommendationPosition(), 9);
    EXPECT_EQ(post.vesk()->id(), QStringLiteral("v"));
}

TEST(CreatorChannelPostItem, ReactionsModerationAndSourceUser)
{
    const CreatorChannelPostItem post = CreatorChannelPostItem::fromJson(jo(
        R"({"reactions":{"❤️ ":2,"❤️":3,"":7," ":1,"👍":"4"},
            "moderation":{"status":"rejected"},"moderation_status":"approved",
            "author":{"avatar_url":"https://cdn.vesk.test/a.png"},"vesk":{"id":"v"},"video_url":"/media/v.mp4"})"));
    ASSERT_EQ(post.reactions().size(), 2u);
    EXPECT_EQ(post.reactions()[0], (std::pair<QString, qint64>(QStringLiteral("❤️"), 3)));
    EXPECT_EQ(post.reactions()[1].second, 4);
    EXPECT_EQ(post.reactionTotal(), 7);
    EXPECT_TRUE(post.isRejectedByModeration());
    EXPECT_FALSE(post.isPendingModeration());
    EXPECT_TRUE(post.isVideoRelease());
    EXPECT_EQ(post.sourceUser().avatarUrl(), QStringLiteral("https://cdn.vesk.test/a.png"));
    EXPECT_EQ(post.accessLevel(), QStringLiteral("public"));
    EXPECT_TRUE(post.canView());

    const CreatorChannelPostItem plain = CreatorChannelPostItem::fromJson(JsonObject());
    EXPECT_EQ(plain.moderationStatus(), QStringLiteral("not_required"));
    EXPECT_EQ(plain.reactionTotal(), 0);
    EXPECT_FALSE(plain.isVideoRelease());
    const CreatorChannelPostItem huge = CreatorChannelPostItem::fromJson(
        jo(R"({"reactions":{"a":9223372036854775807,"b":9223372036854775807}})"));
    EXPECT_EQ(huge.reactionTotal(), std::numeric_limits<qint64>::max());
}

} // namespace
