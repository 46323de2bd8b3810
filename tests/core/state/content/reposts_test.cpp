#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

VeskItem repostVesk(const char* id)
{
    return VeskItem::fromJson(
        parseJson(QByteArray(R"({"id":")") + id + R"(","slug":")" + id + R"("})").toObject());
}

PostItem repostable(const char* json)
{
    return PostItem::fromJson(parseJson(json).toObject());
}

const char* const kPost = R"({"id":"p1","text":"пост","likes_count":5,"views_count":9,"is_liked":true,
    "vesk":{"id":"news","slug":"news"}})";
const char* const kRepost = R"({"id":"p1","text":"пост","repost_id":"news:31","repost_text":"мой",
    "vesk":{"id":"news","slug":"news"}})";

class RepostsTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        vesks.manageable = {repostVesk("sport")};
        service.setFallback(ScriptedResponse::json(200, "{}"));
    }

    bool result(QCoro::Task<bool> task)
    {
        TaskProbe<bool> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.wait() && probe.value();
    }

    JsonObject lastBodyTo(const QString& path) const
    {
        const auto requests = service.requestsTo(path);
        return requests.isEmpty() ? JsonObject() : parseJson(requests.last().body).toObject();
    }
};

TEST_F(RepostsTest, ThePendingCopyShowsAtOnceAndTakesTheServicesRepostId)
{
    service.enqueue("POST", u"/api/social/posts/p1/repost/"_s,
                    ScriptedResponse::held(ScriptedResponse::json(201, R"({"repost":{"id":77},"reposts_count":3})")));
    content.setPosts({repostable(kPost)});
    TaskProbe<bool> done(content.repostPostToVesk(repostable(kPost), u" sport "_s, u"   "_s));
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_EQ(content.posts().size(), 2);
    const PostItem& pending = content.posts()[0];
    EXPECT_TRUE(pending.repostId().startsWith(u"pending-post:p1:sport:"_s));
    EXPECT_EQ(pending.vesk()->id(), u"sport"_s);
    EXPECT_EQ(pending.likes(), 0);
    EXPECT_EQ(pending.views(), 0);
    EXPECT_FALSE(pending.liked());
    EXPECT_TRUE(pending.canDelete());
    EXPECT_FALSE(pending.canEdit());
    EXPECT_EQ(pending.createdAt(), host.fakeClock.now());
    EXPECT_EQ(content.veskPosts().size(), 1);
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(done.value());

    const JsonObject sent = lastBodyTo(u"/api/social/posts/p1/repost/"_s);
    EXPECT_EQ(sent.value(u"comment"_s), JsonValue(QString()));
    EXPECT_EQ(sent.value(u"vesk_id"_s), JsonValue(u"sport"_s));
    EXPECT_EQ(sent.value(u"target_vesk_id"_s), JsonValue(u"sport"_s));
    EXPECT_EQ(sent.value(u"destination"_s), JsonValue(u"vesk"_s));
    QStringList repostIds;
    for (const PostItem& p : content.posts()) {
        repostIds << p.repostId();
    }
    EXPECT_TRUE(repostIds.contains(u"77"_s));
    EXPECT_FALSE(std::any_of(repostIds.cbegin(), repostIds.cend(),
                             [](const QString& id) { return id.startsWith(u"pending-"_s); }));
}

TEST_F(RepostsTest, ARepostOfARepostNamesItsSourceAndAMismatchRollsBack)
{
    struct Case {
        const char* sourceId;
        bool confirmed;
    };
    for (const Case c : {Case{"31", true}, Case{"99", false}}) {
        SCOPED_TRACE(c.sourceId);
        content.setPosts({});
        content.setVeskPosts({});
        host.setError(std::nullopt);
        service.enqueue("POST", u"/api/social/post-reposts/31/"_s,
                        ScriptedResponse::json(201, QByteArray(R"({"content":{"id":"p1","repost_id":"sport:40",
                            "vesk":{"id":"sport","slug":"sport"},"repost_source":{"id":")")
                                                        + c.sourceId + R"(","vesk":{"id":"news","slug":"news"}}}})"));
        EXPECT_EQ(result(content.repostPostToVesk(repostable(kRepost), u"sport"_s, u"ещё"_s)), c.confirmed);
        if (c.confirmed) {
            ASSERT_EQ(content.posts().size(), 1);
            EXPECT_EQ(content.posts()[0].repostId(), u"sport:40"_s);
        } else {
            EXPECT_TRUE(content.posts().isEmpty());
            EXPECT_TRUE(content.veskPosts().isEmpty());
            ASSERT_TRUE(host.error().has_value());
            EXPECT_TRUE(host.error()->contains(u"Сервер не подтвердил исходный репост."_s));
        }
    }
    EXPECT_TRUE(service.requestsTo(u"/api/social/posts/p1/repost/"_s).isEmpty());
}

TEST_F(RepostsTest, RefusedRepostsSayWhyAndSendNothing)
{
    struct Case {
        const char* post;
        QString vesk;
        bool signedIn;
        QString text;
    };
    const Case cases[] = {
        {kPost, u" "_s, true, u"Выберите веск для репоста."_s},
        {kPost, u"sport"_s, false, u"Войдите, чтобы делать репосты."_s},
        {kPost, u"gone"_s, true, u"Выбранный веск больше недоступен."_s},
        {R"({"id":"p1","repost_id":"pending-post:p1:news:1","vesk":{"id":"news"}})", u"sport"_s, true,
         u"Исходный репост пока недоступен."_s},
        {R"({"id":"p1","repost_id":"news:abc","vesk":{"id":"news"}})", u"sport"_s, true,
         u"Исходный репост пока недоступен."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.signedIn) {
            host.signIn(u"token-a"_s, makeUser(u"7"_s, u"me"_s));
        } else {
            host.signOut();
        }
        EXPECT_FALSE(result(content.repostPostToVesk(repostable(c.post), c.vesk, u"к"_s)));
        EXPECT_EQ(host.error(), std::optional(c.text));
        EXPECT_TRUE(content.posts().isEmpty());
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(RepostsTest, AFailedRepostRemovesThePendingCopy)
{
    service.enqueue("POST", u"/api/social/posts/p1/repost/"_s, ScriptedResponse::json(403, R"({"detail":"нельзя"})"));
    EXPECT_FALSE(result(content.repostPostToVesk(repostable(kPost), u"sport"_s, u""_s)));
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_TRUE(host.error().has_value());

    // A local post's repost stays local.
    EXPECT_TRUE(result(content.repostPostToVesk(repostable(R"({"id":"local-5","vesk":{"id":"news"}})"), u"sport"_s,
                                                u""_s)));
    ASSERT_EQ(content.posts().size(), 1);
    EXPECT_TRUE(content.posts()[0].repostId().startsWith(u"pending-post:local-5:sport:"_s));
    EXPECT_EQ(service.requests().size(), 1);
}

} // namespace
} // namespace vesk::test
