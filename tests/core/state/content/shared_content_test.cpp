#include "tests/core/state/content/content_fixture.h"

#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/state/community/neutral_app_state_community.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

JsonObject sharedJson(const QByteArray& body)
{
    return parseJson(body).toObject();
}

class SharedContentTest : public ContentFixture {
protected:
    QByteArray story(const char* id) const
    {
        const Instant created = host.fakeClock.now().plusMicros(-3'600'000'000LL);
        return QByteArray(R"({"id":")") + id + R"(","created_at":")" + created.toIso8601Utc().toUtf8()
            + R"(","vesk":{"id":"news","slug":"news"}})";
    }

    void seedStory(const char* id) { content.setStories({StoryItem::fromJson(sharedJson(story(id)))}); }
};

TEST_F(SharedContentTest, ADeletedStoryIsNoneWithoutARequestEvenOnRefresh)
{
    seedStory("s1");
    content.storyCollection().deletedIds.insert(u"s1"_s);
    TaskProbe<std::optional<StoryItem>> resolved(content.resolveSharedStory(u" s1 "_s, true));
    ASSERT_TRUE(resolved.wait());
    EXPECT_FALSE(resolved.value().has_value());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(SharedContentTest, AFeedStoryIsAnsweredLocallyUnlessRefreshed)
{
    seedStory("s1");
    TaskProbe<std::optional<StoryItem>> local(content.resolveSharedStory(u"s1"_s));
    ASSERT_TRUE(local.wait());
    ASSERT_TRUE(local.value().has_value());
    EXPECT_TRUE(service.requests().isEmpty());

    service.enqueue("GET", u"/api/social/stories/s1/"_s,
                    ScriptedResponse::json(200, R"({"story":)" + story("s1").replace("news", "sport") + "}"));
    TaskProbe<std::optional<StoryItem>> fresh(content.resolveSharedStory(u"s1"_s, true));
    ASSERT_TRUE(fresh.wait());
    ASSERT_TRUE(fresh.value().has_value());
    ASSERT_EQ(content.stories().size(), 1);
    EXPECT_EQ(content.stories()[0].vesk()->id(), u"sport"_s);
}

TEST_F(SharedContentTest, AStoryAnswerWithAnotherIdOrAfterALocalChangeIsNone)
{
    service.enqueue("GET", u"/api/social/stories/s2/"_s, ScriptedResponse::json(200, story("other")));
    TaskProbe<std::optional<StoryItem>> wrong(content.resolveSharedStory(u"s2"_s));
    ASSERT_TRUE(wrong.wait());
    EXPECT_FALSE(wrong.value().has_value());
    EXPECT_TRUE(content.stories().isEmpty());

    service.enqueue("GET", u"/api/social/stories/s3/"_s, ScriptedResponse::held(ScriptedResponse::json(200, story("s3"))));
    TaskProbe<std::optional<StoryItem>> late(content.resolveSharedStory(u"s3"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    ++content.storyCollection().revision;
    service.releaseHeld();
    ASSERT_TRUE(late.wait());
    EXPECT_FALSE(late.value().has_value());
    EXPECT_TRUE(content.stories().isEmpty());
}

TEST_F(SharedContentTest, UnresolvableRepostIdsSendNothing)
{
    for (const QString& repostId : {u"pending-5"_s, u"0"_s, u"share:0"_s, u"share:abc"_s, u"share:"_s}) {
        SCOPED_TRACE(repostId.toStdString());
        TaskProbe<std::optional<PostItem>> post(content.resolveSharedPost(u"p1"_s, repostId));
        ASSERT_TRUE(post.wait());
        EXPECT_FALSE(post.value().has_value());
        TaskProbe<std::optional<ShortItem>> clip(content.resolveSharedShort(u"c1"_s, repostId));
        ASSERT_TRUE(clip.wait());
        EXPECT_FALSE(clip.value().has_value());
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(SharedContentTest, ARepostResolvesWhenItsNumberMatches)
{
    service.enqueue("GET", u"/api/social/post-reposts/9/"_s,
                    ScriptedResponse::json(200, R"({"post":{"id":"p1","repost_id":"9","text":"пост"}})"));
    TaskProbe<std::optional<PostItem>> post(content.resolveSharedPost(u"p1"_s, u"share:9"_s));
    ASSERT_TRUE(post.wait());
    ASSERT_TRUE(post.value().has_value());
    EXPECT_EQ(post.value()->id(), u"p1"_s);

    service.enqueue("GET", u"/api/social/post-reposts/9/"_s,
                    ScriptedResponse::json(200, R"({"post":{"id":"p2","repost_id":"9"}})"));
    TaskProbe<std::optional<PostItem>> other(content.resolveSharedPost(u"p1"_s, u"9"_s));
    ASSERT_TRUE(other.wait());
    EXPECT_FALSE(other.value().has_value());
}

TEST_F(SharedContentTest, LocalClipsAreAnsweredOnlyWhenUnlocked)
{
    ShortItem open = ShortItem::fromJson(sharedJson(R"({"id":"local-1","video_url":"https://media.vesk.test/a.mp4"})"));
    ShortItem locked = ShortItem::fromJson(sharedJson(R"({"id":"local-2","viewer":{"is_locked":true}})"));
    ASSERT_TRUE(locked.isLocked());
    content.clipLists().veskShorts = QList<ShortItem>{open, locked};
    TaskProbe<std::optional<ShortItem>> found(content.resolveSharedShort(u"local-1"_s, {}));
    ASSERT_TRUE(found.wait());
    EXPECT_TRUE(found.value().has_value());
    TaskProbe<std::optional<ShortItem>> refused(content.resolveSharedShort(u"local-2"_s, {}));
    ASSERT_TRUE(refused.wait());
    EXPECT_FALSE(refused.value().has_value());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(SharedContentTest, APostResolvedWithoutUpdatingTheFeedTouchesNoList)
{
    content.setVeskPosts({PostItem::fromJson(sharedJson(R"({"id":"p1","text":"старый"})"))});
    service.enqueue("GET", u"/api/social/posts/p1/"_s, ScriptedResponse::json(200, R"({"id":"p1","text":"новый"})"));
    TaskProbe<std::optional<PostItem>> post(content.resolveSharedPost(u"p1"_s, {}, false));
    ASSERT_TRUE(post.wait());
    ASSERT_TRUE(post.value().has_value());
    EXPECT_EQ(content.veskPosts()[0].text(), u"старый"_s);
    EXPECT_TRUE(content.posts().isEmpty());

    service.enqueue("GET", u"/api/social/posts/p1/"_s, ScriptedResponse::json(200, R"({"id":"p1","text":"новый"})"));
    TaskProbe<std::optional<PostItem>> updating(content.resolveSharedPost(u"p1"_s, {}));
    ASSERT_TRUE(updating.wait());
    EXPECT_EQ(content.veskPosts()[0].text(), u"новый"_s);
    ASSERT_EQ(content.posts().size(), 1);
}

TEST_F(SharedContentTest, ForbiddenIsNoneAndServerErrorsReachTheCaller)
{
    service.enqueue("GET", u"/api/social/shorts/c1/"_s, ScriptedResponse::json(403, R"({"detail":"no"})"));
    TaskProbe<std::optional<ShortItem>> forbidden(content.resolveSharedShort(u"c1"_s, {}));
    ASSERT_TRUE(forbidden.wait());
    EXPECT_FALSE(forbidden.value().has_value());

    service.enqueue("GET", u"/api/social/shorts/c1/"_s, ScriptedResponse::json(500, R"({"detail":"boom"})"));
    TaskProbe<std::optional<ShortItem>> failing(content.resolveSharedShort(u"c1"_s, {}));
    ASSERT_TRUE(failing.wait());
    EXPECT_TRUE(failsWith<TolvaneApiException>(failing.error()));
}

TEST_F(SharedContentTest, AnIdFromALinkStaysOneSegment)
{
    service.enqueue("GET", u"/api/social/posts/x/../y/"_s, ScriptedResponse::json(200, R"({"id":"x/../y"})"));
    TaskProbe<std::optional<PostItem>> post(content.resolveSharedPost(u"x/../y"_s, {}, false));
    ASSERT_TRUE(post.wait());
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].rawPath, QByteArray("/api/social/posts/x%2F..%2Fy/"));
    TaskProbe<std::optional<StoryItem>> dots(content.resolveSharedStory(u".."_s));
    ASSERT_TRUE(dots.wait());
    EXPECT_FALSE(dots.value().has_value());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(SharedContentTest, AResolvedRepostIsKeptAmongTheOpenedPostsOnlyWhenTheFeedIsUpdated)
{
    NeutralAppStateCommunity community;
    content.setCommunity(&community);
    const QByteArray answer = R"({"post":{"id":"p1","repost_id":"share:9","text":"свежий"}})";
    service.enqueue("GET", u"/api/social/post-reposts/9/"_s, ScriptedResponse::json(200, answer));
    TaskProbe<std::optional<PostItem>> preview(content.resolveSharedPost(u"p1"_s, u"share:9"_s, false));
    ASSERT_TRUE(preview.wait());
    ASSERT_TRUE(preview.value().has_value());
    EXPECT_TRUE(community.openedPosts().isEmpty());

    // The plain post opened in detail is another publication: it keeps its copy.
    const PostItem plain = PostItem::fromJson(sharedJson(R"({"id":"p1","text":"сам пост"})"));
    community.openedPosts().insert(plain.publicationKey(), plain);
    service.enqueue("GET", u"/api/social/post-reposts/9/"_s, ScriptedResponse::json(200, answer));
    TaskProbe<std::optional<PostItem>> opened(content.resolveSharedPost(u"p1"_s, u"share:9"_s));
    ASSERT_TRUE(opened.wait());
    ASSERT_TRUE(opened.value().has_value());
    const QString key = opened.value()->publicationKey();
    EXPECT_EQ(key, u"post-repost:9"_s);
    ASSERT_TRUE(community.openedPosts().contains(key));
    EXPECT_EQ(community.openedPosts().value(key), *opened.value());
    EXPECT_EQ(community.openedPosts().value(u"post:p1"_s).text(), u"сам пост"_s);
}

TEST_F(SharedContentTest, APostOpenedInDetailTakesTheFreshCopy)
{
    NeutralAppStateCommunity community;
    content.setCommunity(&community);
    const PostItem stale = PostItem::fromJson(sharedJson(R"({"id":"p1","text":"старый","likes_count":1})"));
    community.openedPosts().insert(stale.publicationKey(), stale);
    service.enqueue("GET", u"/api/social/posts/p1/"_s,
                    ScriptedResponse::json(200, R"({"id":"p1","text":"новый","likes_count":6})"));
    TaskProbe<std::optional<PostItem>> post(content.resolveSharedPost(u"p1"_s, {}));
    ASSERT_TRUE(post.wait());
    ASSERT_TRUE(post.value().has_value());
    EXPECT_EQ(community.openedPosts().value(u"post:p1"_s).text(), u"новый"_s);
    EXPECT_EQ(community.openedPosts().value(u"post:p1"_s).likes(), 6);
}

} // namespace
} // namespace vesk::test
