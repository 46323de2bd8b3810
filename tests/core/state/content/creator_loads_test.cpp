#include "tests/core/state/content/content_fixture.h"

#include <functional>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QByteArray kInsights = R"({"summary":{"followers":12,"posts":3,"stories":1,"shorts":4},"recent":{"followers_gained":2}})";

class CreatorLoadsTest : public ContentFixture {};

TEST_F(CreatorLoadsTest, InsightsFailuresResetThemUnlessTheAccountChanged)
{
    service.enqueue("GET", u"/api/social/insights/"_s, ScriptedResponse::json(200, kInsights));
    ASSERT_TRUE(TaskProbe<void>(content.loadInsights()).wait());
    EXPECT_EQ(content.creatorInsights().followers(), 12);

    service.enqueue("GET", u"/api/social/insights/"_s, ScriptedResponse::held(ScriptedResponse::json(500, "{}")));
    TaskProbe<void> lateFailure(content.loadInsights());
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(lateFailure.wait());
    EXPECT_EQ(content.creatorInsights().followers(), 12);

    service.enqueue("GET", u"/api/social/insights/"_s, ScriptedResponse::json(500, "{}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadInsights()).wait());
    EXPECT_EQ(content.creatorInsights().followers(), 0);
}

TEST_F(CreatorLoadsTest, TheAdsBalanceReplacesOnlyTheAdvertisingBalance)
{
    WalletSnapshot::Fields wallet;
    wallet.availableToSpend = 5;
    wallet.adBalance = 7;
    content.setWalletSnapshot(WalletSnapshot(wallet));
    struct Case {
        QByteArray answer;
        qint64 adBalance;
    };
    const Case cases[] = {
        {R"({"offers":[]})", 7},
        {R"({"balance":{"available":{}}})", 7},
        {R"({"balance":{"available":{"stars":"40"}}})", 40},
        {R"({"balance":"x"})", 40},
    };
    for (const Case& c : cases) {
        service.enqueue("GET", u"/api/social/ads/creator/"_s, ScriptedResponse::json(200, c.answer));
        ASSERT_TRUE(TaskProbe<void>(content.loadAds()).wait());
        EXPECT_EQ(content.wallet().adBalance(), c.adBalance) << c.answer.constData();
        EXPECT_EQ(content.wallet().availableToSpend(), 5);
    }
}

// For every loader built here, an answer held past another account's
// sign-in changes nothing.
TEST_F(CreatorLoadsTest, AnswersHeldPastASwitchChangeNothing)
{
    struct Case {
        const char* name;
        QString path;
        QByteArray answer;
        std::function<QCoro::Task<void>(ContentPart&)> load;
        std::function<bool(const ContentPart&)> untouched;
    };
    const QByteArray post = R"({"posts":[{"id":"p1","vesk":{"id":"news","slug":"news","title":"Новости"}}]})";
    const QByteArray clips = R"({"results":[{"id":"c1","video_url":"https://media.vesk.test/c.mp4","vesk":{"id":"news","slug":"news","title":"Новости"}}]})";
    const Case cases[] = {
        {"feed", u"/api/feed/"_s, post, [](ContentPart& c) { return c.loadFeed(); },
         [](const ContentPart& c) { return c.posts().isEmpty(); }},
        {"clips", u"/api/social/shorts/feed/"_s, clips, [](ContentPart& c) { return c.loadShorts(); },
         [](const ContentPart& c) { return c.homeClipsForYou() == std::nullopt; }},
        {"companion", u"/api/social/shorts/feed/"_s, clips, [](ContentPart& c) { return c.loadHomeCompanionClips(); },
         [](const ContentPart& c) { return c.homeClipsFollowing().isEmpty(); }},
        {"insights", u"/api/social/insights/"_s, kInsights, [](ContentPart& c) { return c.loadInsights(); },
         [](const ContentPart& c) { return c.creatorInsights().followers() == 0; }},
        {"ads", u"/api/social/ads/creator/"_s, R"({"balance":{"available":{"stars":9}}})",
         [](ContentPart& c) { return c.loadAds(); }, [](const ContentPart& c) { return c.wallet().adBalance() == 0; }},
    };
    for (const Case& c : cases) {
        host.signIn(u"token-a"_s, makeUser(u"7"_s, u"me"_s));
        ContentPart part(host, vesks);
        service.enqueue("GET", c.path, ScriptedResponse::held(ScriptedResponse::json(200, c.answer)));
        TaskProbe<void> load(c.load(part));
        ASSERT_TRUE(service.waitForHeld(1)) << c.name;
        switchAccount();
        service.releaseHeld();
        ASSERT_TRUE(load.wait()) << c.name;
        EXPECT_FALSE(load.failed()) << c.name;
        EXPECT_TRUE(c.untouched(part)) << c.name;
    }
}

} // namespace
} // namespace vesk::test
