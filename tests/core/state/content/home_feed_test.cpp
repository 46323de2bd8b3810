#include "core/api/tolvane_api_exception.h"
#include "tests/core/state/content/content_fixture.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kFeed = kFeedPath;
const QString kDiscover = u"/api/social/discover/"_s;

QByteArray newsPost(const char* id, const char* extra = "")
{
    return QByteArray(R"({"id":")") + id + R"(","text":"Свежие новости","vesk":{"id":"news","slug":"news","title":"Новости"})"
        + extra + "}";
}

class HomeFeedTest : public ContentFixture {};

TEST_F(HomeFeedTest, AMissingFeedFallsBackToDiscoveryWithoutRepostsAndTheDefaultWindow)
{
    service.enqueue("GET", kFeed, ScriptedResponse::json(200, R"({"recent_unseen_hours":72,"posts":[)" + newsPost("p1")
        + R"(],"short_reposts":[{"id":"s1","repost":{"id":"r1"},"vesk":{"id":"news","slug":"news","title":"Новости"}}]})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadFeed()).wait());
    ASSERT_EQ(content.recentUnseenHours(), 72);
    ASSERT_EQ(content.homeShortReposts().size(), 1);

    service.enqueue("GET", kFeed, ScriptedResponse::json(404, R"({"detail":"not found"})"));
    service.enqueue("GET", kDiscover, ScriptedResponse::json(200, "{\"results\":[" + newsPost("d1") + ","
        + newsPost("d2", R"(,"audience":"paid")") + "]}"));
    TaskProbe<void> load(content.loadFeed());
    ASSERT_TRUE(load.wait());
    EXPECT_EQ(postIds(content.posts()), QStringList{u"d1"_s});
    EXPECT_EQ(content.posts()[0].recommendationSurface(), u"catalog"_s);
    EXPECT_TRUE(content.homeShortReposts().isEmpty());
    EXPECT_EQ(content.recentUnseenHours(), 48);
    EXPECT_FALSE(content.homeFeedUnavailable());
    const QList<RecordedRequest> discover = service.requestsTo(kDiscover);
    ASSERT_EQ(discover.size(), 1);
    EXPECT_EQ(discover[0].rawQuery, QByteArray("scope=posts&limit=40"));
}

TEST_F(HomeFeedTest, SessionAndLegalRefusalsReachTheRefreshFlowOthersAreReported)
{
    struct Case {
        int status;
        QByteArray body;
        bool passedOn;
    };
    const Case cases[] = {
        {401, R"({"detail":"expired"})", true},
        {403, R"({"detail":"legal_acceptance_required"})", true},
        {403, R"({"detail":"forbidden"})", false},
        {500, R"({"detail":"nope"})", false},
    };
    for (const Case& c : cases) {
        host.setError(std::nullopt);
        service.enqueue("GET", kFeed, ScriptedResponse::json(c.status, c.body));
        TaskProbe<void> load(content.loadFeed());
        ASSERT_TRUE(load.wait());
        EXPECT_EQ(load.failed(), c.passedOn) << c.status;
        if (c.passedOn) {
            EXPECT_FALSE(content.homeFeedUnavailable()) << c.status;
        } else {
            EXPECT_TRUE(content.homeFeedUnavailable()) << c.status;
            EXPECT_TRUE(host.error().has_value()) << c.status;
        }
    }
}

TEST_F(HomeFeedTest, AnAnswerHeldPastFifteenSecondsMarksTheFeedUnavailable)
{
    service.on("GET", kFeed, ScriptedResponse::held(ScriptedResponse::json(200, R"({"posts":[]})")));
    TaskProbe<void> load(content.loadFeed());
    ASSERT_TRUE(service.waitForHeld(1));
    host.advanceMillis(14'999);
    EXPECT_FALSE(content.homeFeedUnavailable());
    host.advanceMillis(2);
    ASSERT_TRUE(load.wait());
    EXPECT_FALSE(load.failed());
    EXPECT_TRUE(content.homeFeedUnavailable());
    EXPECT_TRUE(host.error().has_value());
    service.releaseHeld();
}

TEST_F(HomeFeedTest, TheUnseenWindowIsReadThroughItsTextForm)
{
    struct Case {
        QByteArray value;
        int hours;
    };
    const Case cases[] = {{R"("72")", 72}, {"500", 168}, {"-5", 0}, {R"("abc")", 48}, {"24.0", 48}, {"null", 48}};
    for (const Case& c : cases) {
        service.enqueue("GET", kFeed, ScriptedResponse::json(200, R"({"posts":[],"recent_unseen_hours":)" + c.value + "}"));
        ASSERT_TRUE(TaskProbe<void>(content.loadFeed()).wait());
        EXPECT_EQ(content.recentUnseenHours(), c.hours) << c.value.constData();
    }
}

TEST_F(HomeFeedTest, ALockedRepostIsKeptOnlyWithItsRepostId)
{
    const QByteArray locked = R"(,"viewer":{"is_locked":true},"audience":"private")";
    service.enqueue("GET", kFeed, ScriptedResponse::json(200, "{\"posts\":["
        + newsPost("with", R"(,"repost":{"id":"r1"},"viewer":{"is_locked":true},"audience":"private")") + ","
        + newsPost("without", R"(,"repost":{"text":"x"},"viewer":{"is_locked":true},"audience":"private")") + ","
        + newsPost("plain", locked) + "]}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadFeed()).wait());
    EXPECT_EQ(postIds(content.posts()), QStringList{u"with"_s});
}

TEST_F(HomeFeedTest, AFollowedPrivateVeskIsInAHiddenOneIsOutEvenWhenManaged)
{
    service.enqueue("GET", kFeed, ScriptedResponse::json(200, R"({"posts":[
        {"id":"private","vesk":{"id":"p","slug":"club","title":"Клуб","visibility":"private","viewer_subscribed":true}},
        {"id":"stranger","vesk":{"id":"q","slug":"closed","title":"Закрытый","visibility":"private"}},
        {"id":"hidden","vesk":{"id":"h","slug":"mine","title":"Мой","visibility":"hidden","viewer_role":"owner"}},
        {"id":"none"}
    ]})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadFeed()).wait());
    EXPECT_EQ(postIds(content.posts()), QStringList{u"private"_s});
}

TEST_F(HomeFeedTest, AnAnswerHeldPastAnotherAccountsSignInChangesNothing)
{
    service.on("GET", kFeed, ScriptedResponse::held(ScriptedResponse::json(200, "{\"posts\":[" + newsPost("p1") + "]}")));
    TaskProbe<void> load(content.loadFeed());
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(load.wait());
    EXPECT_FALSE(load.failed());
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_EQ(content.posts().revision(), 0u);
    EXPECT_FALSE(content.homeFeedUnavailable());
}

} // namespace
} // namespace vesk::test
