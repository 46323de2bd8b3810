#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"
#include "core/state/community/neutral_app_state_community.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

PostItem markedPost(const char* json)
{
    return PostItem::fromJson(parseJson(json).toObject());
}

ShortItem markedClip(const char* json)
{
    return ShortItem::fromJson(parseJson(json).toObject());
}

class ContentMarksTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        content.setCommunity(&community);
    }
    void TearDown() override { content.setCommunity(nullptr); }

    bool result(QCoro::Task<bool> task)
    {
        TaskProbe<bool> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.wait() && probe.value();
    }

    NeutralAppStateCommunity community{host};
};

TEST_F(ContentMarksTest, ALikeMovesTheCountButNeverBelowZero)
{
    struct Case {
        const char* post;
        const char* answer;
        QByteArray method;
        bool liked;
        qint64 likes;
    };
    const Case cases[] = {
        {R"({"id":"p1","likes_count":0,"is_liked":true})", "{}", "DELETE", false, 0},
        {R"({"id":"p1","likes_count":4})", "{}", "POST", true, 5},
        {R"({"id":"p1","likes_count":4})", R"({"likes_count":12})", "POST", true, 12},
        {R"({"id":"p1","likes_count":4,"is_liked":true})", "{}", "DELETE", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post);
        content.setPosts({markedPost(c.post)});
        service.enqueue(c.method, u"/api/social/posts/p1/like/"_s, ScriptedResponse::json(200, c.answer));
        EXPECT_TRUE(result(content.likePost(u"p1"_s, content.posts()[0])));
        EXPECT_EQ(service.requests().last().method, c.method);
        EXPECT_EQ(content.posts()[0].liked(), c.liked);
        EXPECT_EQ(content.posts()[0].likes(), c.likes);
    }
}

TEST_F(ContentMarksTest, ARepostsLikeLeavesTheRepostedPost)
{
    const PostItem own = markedPost(R"({"id":"p1","likes_count":2})");
    const PostItem repost = markedPost(R"({"id":"p1","likes_count":2,"repost_id":"vesk:31"})");
    content.setPosts({own, repost});
    content.setVeskPosts({own});
    service.enqueue("POST", u"/api/social/post-reposts/31/like/"_s, ScriptedResponse::json(200, "{}"));
    EXPECT_TRUE(result(content.likePost(u"p1"_s, repost, repost.repostId())));
    EXPECT_FALSE(content.posts()[0].liked());
    EXPECT_EQ(content.posts()[0].likes(), 2);
    EXPECT_FALSE(content.veskPosts()[0].liked());
    EXPECT_TRUE(content.posts()[1].liked());
    EXPECT_EQ(content.posts()[1].likes(), repost.likes() + 1);
}

TEST_F(ContentMarksTest, APostShownOnlyByTheCallerIsLikedInTheOpenedPosts)
{
    service.enqueue("POST", u"/api/social/posts/p9/like/"_s, ScriptedResponse::json(200, "{}"));
    EXPECT_TRUE(result(content.likePost(u"p9"_s, markedPost(R"({"id":"p9","likes_count":1})"))));
    ASSERT_TRUE(community.opened.contains(u"post:p9"_s));
    EXPECT_TRUE(community.opened.value(u"post:p9"_s).liked());
    EXPECT_EQ(community.opened.value(u"post:p9"_s).likes(), 2);
}

TEST_F(ContentMarksTest, AFailedLikeGoesBackAndLocalOrRefusedIdsSendNothing)
{
    content.setPosts({markedPost(R"({"id":"p1","likes_count":3})"), markedPost(R"({"id":"local-1","likes_count":0})")});
    service.enqueue("POST", u"/api/social/posts/p1/like/"_s, ScriptedResponse::json(500, R"({"detail":"сбой"})"));
    EXPECT_FALSE(result(content.likePost(u"p1"_s, content.posts()[0])));
    EXPECT_FALSE(content.posts()[0].liked());
    EXPECT_EQ(content.posts()[0].likes(), 3);
    EXPECT_TRUE(host.error().has_value());

    const int sent = int(service.requests().size());
    EXPECT_TRUE(result(content.likePost(u"local-1"_s, content.posts()[1])));
    EXPECT_TRUE(content.posts()[1].liked());
    EXPECT_FALSE(result(content.likePost(u".."_s, markedPost(R"({"id":".."})"))));
    EXPECT_FALSE(result(content.togglePostSaved(u"absent"_s)));
    EXPECT_EQ(service.requests().size(), sent);
}

TEST_F(ContentMarksTest, TwoQuickSavesWhereTheFirstFailsLateBothSucceed)
{
    content.setPosts({markedPost(R"({"id":"p1","is_saved":true})")});
    service.enqueue("DELETE", u"/api/social/posts/p1/save/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"сбой"})")));
    service.enqueue("POST", u"/api/social/posts/p1/save/"_s, ScriptedResponse::json(200, "{}"));
    TaskProbe<bool> first(content.togglePostSaved(u"p1"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_FALSE(content.posts()[0].saved());
    EXPECT_TRUE(result(content.togglePostSaved(u"p1"_s)));
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(first.value());
    EXPECT_TRUE(content.posts()[0].saved());
    EXPECT_FALSE(host.error().has_value());
}

TEST_F(ContentMarksTest, AnAccountSwitchDropsTheOldAccountsAnswer)
{
    content.clipLists().shorts = QList<ShortItem>{markedClip(R"({"id":"c1","likes_count":1})")};
    content.setPosts({markedPost(R"({"id":"p1"})")});
    service.enqueue("POST", u"/api/social/shorts/c1/like/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"likes_count":99})")));
    service.enqueue("POST", u"/api/social/posts/p1/save/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"сбой"})")));
    TaskProbe<bool> like(content.likeShort(u"c1"_s));
    TaskProbe<bool> save(content.togglePostSaved(u"p1"_s));
    ASSERT_TRUE(service.waitForHeld(2));
    EXPECT_TRUE(content.clips().shorts[0].liked());
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(like.wait());
    ASSERT_TRUE(save.wait());
    EXPECT_FALSE(like.value());
    EXPECT_FALSE(save.value());
    EXPECT_EQ(content.clips().shorts[0].likes(), 2);
    EXPECT_TRUE(content.posts()[0].saved());
    EXPECT_FALSE(host.error().has_value());
}

TEST_F(ContentMarksTest, ClipSavesAndLikesReachEveryCopy)
{
    const ShortItem c = markedClip(R"({"id":"c1","likes_count":1})");
    content.clipLists().shorts = QList<ShortItem>{c};
    content.clipLists().catalogShorts = QList<ShortItem>{c};
    service.enqueue("POST", u"/api/social/shorts/c1/save/"_s, ScriptedResponse::json(200, R"({"likes_count":50})"));
    EXPECT_TRUE(result(content.toggleShortSaved(u"c1"_s)));
    EXPECT_TRUE(content.clips().shorts[0].saved());
    EXPECT_TRUE(content.clips().catalogShorts[0].saved());
    // A save's answer leaves the like counter alone.
    EXPECT_EQ(content.clips().shorts[0].likes(), 1);

    service.enqueue("POST", u"/api/social/shorts/c1/like/"_s, ScriptedResponse::json(500, "{}"));
    EXPECT_FALSE(result(content.likeShort(u"c1"_s)));
    EXPECT_FALSE(content.clips().catalogShorts[0].liked());
    EXPECT_EQ(content.clips().catalogShorts[0].likes(), 1);
}

TEST_F(ContentMarksTest, APinIsSentAndAFailureRestoresTheFlagSeen)
{
    content.setPosts({markedPost(R"({"id":"p1"})")});
    content.setVeskPosts({markedPost(R"({"id":"p1"})")});
    service.enqueue("PATCH", u"/api/social/posts/p1/"_s, ScriptedResponse::json(200, R"({"is_pinned":true})"));
    EXPECT_TRUE(result(content.setPostPinned(u"p1"_s, true)));
    EXPECT_EQ(parseJson(service.requests().last().body).toObject().value(u"is_pinned"_s), JsonValue(true));
    EXPECT_TRUE(content.veskPosts()[0].pinned());

    service.enqueue("PATCH", u"/api/social/posts/p1/"_s, ScriptedResponse::json(403, R"({"detail":"нет"})"));
    EXPECT_FALSE(result(content.setPostPinned(u"p1"_s, false)));
    EXPECT_TRUE(content.posts()[0].pinned());
    EXPECT_TRUE(content.veskPosts()[0].pinned());
}

TEST_F(ContentMarksTest, SignedOutEachMarkSaysWhatToDo)
{
    content.setPosts({markedPost(R"({"id":"p1"})")});
    content.clipLists().shorts = QList<ShortItem>{markedClip(R"({"id":"c1"})")};
    host.signOut();
    struct Case {
        std::function<QCoro::Task<bool>()> run;
        QString text;
    };
    const Case cases[] = {
        {[&] { return content.likePost(u"p1"_s, content.posts()[0]); }, u"Войдите, чтобы ставить реакции."_s},
        {[&] { return content.likeShort(u"c1"_s); }, u"Войдите, чтобы ставить реакции."_s},
        {[&] { return content.togglePostSaved(u"p1"_s); }, u"Войдите, чтобы сохранять публикации."_s},
        {[&] { return content.toggleShortSaved(u"c1"_s); }, u"Войдите, чтобы сохранять клипы."_s},
        {[&] { return content.setPostPinned(u"p1"_s, true); }, u"Войдите, чтобы управлять закрепленными постами."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(result(c.run()));
        EXPECT_EQ(host.error(), std::optional(c.text));
    }
    EXPECT_FALSE(content.posts()[0].liked());
    EXPECT_TRUE(service.requests().isEmpty());
}

} // namespace
} // namespace vesk::test
