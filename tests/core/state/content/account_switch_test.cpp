#include "tests/core/state/content/content_fixture.h"

#include <functional>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

VeskItem activeNews()
{
    VeskItem::Fields f;
    f.id = u"news"_s;
    f.slug = u"news"_s;
    f.title = u"Новости"_s;
    f.personalProfileFlag = true;
    return VeskItem(f);
}

// For every loader of the catalog, the vesk pages, the timelines and the
// live list, an answer held past another account's sign-in changes nothing
// and reports nothing; a timeline page fails as stale.
TEST(ContentAccountSwitch, AnswersHeldPastASignInOfAnotherAccountChangeNothing)
{
    struct Case {
        const char* name;
        QString path;
        QByteArray answer;
        std::function<QCoro::Task<void>(ContentPart&)> load;
        std::function<bool(const ContentPart&)> untouched;
        bool failsStale = false;
    };
    const QByteArray post = R"({"id":"p1","text":"Запись","vesk":{"id":"news","slug":"news","title":"Новости"}})";
    const QByteArray clip = R"({"id":"c1","video_url":"https://media.vesk.test/c.mp4","vesk":{"id":"news","slug":"news","title":"Новости"}})";
    const Case cases[] = {
        {"catalog", u"/api/social/discover/"_s,
         R"({"results":{"posts":[)" + post + R"(]},"next_cursors":{"posts":"P"}})",
         [](ContentPart& c) { return c.loadCatalogRecommendations(true); },
         [](const ContentPart& c) { return c.catalogPosts().isEmpty() && c.catalogNextCursors().isEmpty(); }},
        {"profile posts", u"/api/vesks/news/feed/"_s, R"({"posts":[)" + post + "]}",
         [](ContentPart& c) { return c.loadProfileContent(); },
         [](const ContentPart& c) { return c.veskPosts().isEmpty() && c.posts().isEmpty(); }},
        {"channel posts", u"/api/social/channel/"_s, R"({"results":[{"id":"k1","title":"Анонс"}]})",
         [](ContentPart& c) { return c.loadChannelPosts(); },
         [](const ContentPart& c) { return c.channelPosts().isEmpty(); }},
        {"live", u"/api/live/streams/"_s, R"({"results":[{"id":"s1","vesk":{"id":"news","title":"Новости"}}]})",
         [](ContentPart& c) { return c.loadLiveStreams(); },
         [](const ContentPart& c) { return c.liveStreams().isEmpty(); }},
        {"stats", u"/api/vesks/news/stats/"_s, R"({"stats":{"views":3}})",
         [](ContentPart& c) { return c.loadVeskStats(activeNews()); },
         [](const ContentPart& c) { return c.veskStats().isEmpty(); }},
        {"similar", u"/api/social/posts/p1/similar/"_s, R"({"results":[)" + post + "]}",
         [](ContentPart& c) -> QCoro::Task<void> {
             QCoro::Task<QList<PostItem>> similar = c.loadSimilarPosts(u"p1"_s);
             const QList<PostItem> posts = co_await std::move(similar);
             if (!posts.isEmpty()) {
                 throw std::runtime_error("a stale answer was returned");
             }
         },
         [](const ContentPart&) { return true; }},
        {"timeline", u"/api/social/vesks/news/timeline/"_s,
         R"({"results":[{"type":"short","content":)" + clip + R"(}],"has_more":true})",
         [](ContentPart& c) -> QCoro::Task<void> {
             QCoro::Task<VeskTimelinePage> page = c.loadVeskTimelinePage(activeNews());
             co_await std::move(page);
         },
         [](const ContentPart& c) { return c.clips().veskShorts.isEmpty() && !c.veskTimelineLoaded(u"news"_s); },
         true},
    };
    if (!networkIsolated()) {
        GTEST_SKIP() << isolationSkipReason();
    }
    FakeService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    FakeStateHost host;
    NeutralAppStateVesks vesks;
    vesks.active = activeNews();
    service.setFallback(ScriptedResponse::json(200, "{}"));
    for (const Case& c : cases) {
        host.signIn(u"token-a"_s, makeUser(u"7"_s, u"me"_s));
        host.setError(std::nullopt);
        ContentPart part(host, vesks);
        service.enqueue("GET", c.path, ScriptedResponse::held(ScriptedResponse::json(200, c.answer)));
        TaskProbe<void> load(c.load(part));
        ASSERT_TRUE(service.waitForHeld(1)) << c.name;
        host.signIn(u"token-b"_s, makeUser(u"8"_s, u"other"_s));
        service.releaseHeld();
        ASSERT_TRUE(load.wait()) << c.name;
        EXPECT_EQ(load.failed(), c.failsStale) << c.name;
        EXPECT_TRUE(c.untouched(part)) << c.name;
        EXPECT_FALSE(host.error().has_value()) << c.name;
    }
}

} // namespace
} // namespace vesk::test
