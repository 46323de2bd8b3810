#include "core/api/catalog/catalog_search_page.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/errors.h"
#include "tests/core/state/content/content_fixture.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kCatalog = u"/api/social/discover/"_s;

QByteArray post(const char* id, int likes = 0)
{
    return QByteArray(R"({"id":")") + id + R"(","text":"Обзор","likes_count":)" + QByteArray::number(likes)
        + R"(,"vesk":{"id":"news","slug":"news","title":"Новости"}})";
}

QByteArray clip(const char* id)
{
    return QByteArray(R"({"id":")") + id
        + R"(","video_url":"https://media.vesk.test/c.mp4","vesk":{"id":"news","slug":"news","title":"Новости"}})";
}

QByteArray page(const QByteArray& posts, const QByteArray& clips, const QByteArray& cursors)
{
    QByteArray body = R"({"results":{"posts":[)" + posts + R"(],"shorts":[)" + clips + "]}";
    if (!cursors.isNull()) {
        body += R"(,"next_cursors":)" + cursors;
    }
    return body + "}";
}

QStringList catalogClipIds(const QList<ShortItem>& clips)
{
    QStringList ids;
    for (const ShortItem& c : clips) {
        ids << c.id();
    }
    return ids;
}

class CatalogTest : public ContentFixture {
protected:
    void loadFirstPage(const QByteArray& body)
    {
        service.enqueue("GET", kCatalog, ScriptedResponse::json(200, body));
        TaskProbe<void> load(content.loadCatalogRecommendations(true));
        ASSERT_TRUE(load.wait());
        ASSERT_FALSE(load.failed());
    }
};

TEST_F(CatalogTest, AFirstPageKeepsTheFirstCopyOfAnIdAndEveryTextCursor)
{
    loadFirstPage(page(post("p1", 1) + "," + post("p1", 9) + "," + post("p2"), clip("c1"),
                       R"({"posts":"P1","shorts":"S1","channels":7})"));
    EXPECT_EQ(postIds(content.catalogPosts()), (QStringList{u"p1"_s, u"p2"_s}));
    EXPECT_EQ(content.catalogPosts()[0].likes(), 1);
    EXPECT_EQ(catalogClipIds(content.clipLists().catalogShorts), QStringList{u"c1"_s});
    EXPECT_EQ(content.catalogNextCursors(), (QMap<QString, QString>{{u"posts"_s, u"P1"_s}, {u"shorts"_s, u"S1"_s}}));
    EXPECT_EQ(content.catalogRevision(), 1);
    EXPECT_EQ(service.requestsTo(kCatalog)[0].rawQuery, QByteArray("scope=media&limit=48"));
}

TEST_F(CatalogTest, TailPagesAppendNewItemsAndDropScopesWhoseCursorRepeats)
{
    loadFirstPage(page(post("p1", 1), clip("c1"), R"({"posts":"P1","shorts":"S&1"})"));
    service.enqueue("GET", kCatalog, ScriptedResponse::json(200, page(post("p1", 50) + "," + post("p3"), clip("c2"),
                                                                       R"({"posts":"P1","shorts":"S2"})")));
    ASSERT_TRUE(TaskProbe<void>(content.loadMoreCatalog()).wait());
    EXPECT_EQ(service.requestsTo(kCatalog)[1].rawQuery,
              QByteArray("scope=media&limit=12&catalog_tail=1&posts_cursor=P1&shorts_cursor=S%261"));
    EXPECT_EQ(postIds(content.catalogPosts()), (QStringList{u"p1"_s, u"p3"_s}));
    // The held copy stays, fresher counters or not.
    EXPECT_EQ(content.catalogPosts()[0].likes(), 1);
    EXPECT_EQ(catalogClipIds(content.clipLists().catalogShorts), (QStringList{u"c1"_s, u"c2"_s}));
    EXPECT_EQ(content.catalogNextCursors(), (QMap<QString, QString>{{u"shorts"_s, u"S2"_s}}));
    EXPECT_FALSE(content.catalogLoadingMore());

    service.enqueue("GET", kCatalog, ScriptedResponse::json(200, page({}, {}, R"({"shorts":"S2"})")));
    ASSERT_TRUE(TaskProbe<void>(content.loadMoreCatalog()).wait());
    EXPECT_TRUE(content.catalogNextCursors().isEmpty());
    // Without cursors there is nothing more to ask.
    ASSERT_TRUE(TaskProbe<void>(content.loadMoreCatalog()).wait());
    EXPECT_EQ(service.requestsTo(kCatalog).size(), 3);
}

TEST_F(CatalogTest, AFailedTailKeepsListsAndCursorsAndTheRetryClearsTheFlag)
{
    loadFirstPage(page(post("p1"), clip("c1"), R"({"posts":"P1"})"));
    const QByteArray failures[] = {page(post("p9"), {}, QByteArray()), R"({"detail":"nope"})"};
    for (const QByteArray& body : failures) {
        service.enqueue("GET", kCatalog, ScriptedResponse::json(body.contains("detail") ? 500 : 200, body));
        ASSERT_TRUE(TaskProbe<void>(content.loadMoreCatalog()).wait());
        EXPECT_TRUE(content.catalogMoreFailed()) << body.constData();
        EXPECT_FALSE(content.catalogLoadingMore());
        EXPECT_EQ(postIds(content.catalogPosts()), QStringList{u"p1"_s});
        EXPECT_EQ(content.catalogNextCursors().value(u"posts"_s), u"P1"_s);
        EXPECT_FALSE(host.error().has_value());
    }
    service.enqueue("GET", kCatalog, ScriptedResponse::json(200, page(post("p2"), {}, R"({})")));
    ASSERT_TRUE(TaskProbe<void>(content.loadMoreCatalog()).wait());
    EXPECT_FALSE(content.catalogMoreFailed());
    EXPECT_EQ(postIds(content.catalogPosts()), (QStringList{u"p1"_s, u"p2"_s}));
}

TEST_F(CatalogTest, AFirstPageDuringATailWins)
{
    loadFirstPage(page(post("p1"), {}, R"({"posts":"P1"})"));
    service.enqueue("GET", kCatalog,
                    ScriptedResponse::held(ScriptedResponse::json(200, page(post("tail"), {}, R"({"posts":"P2"})"))));
    TaskProbe<void> tail(content.loadMoreCatalog());
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_TRUE(content.catalogLoadingMore());
    loadFirstPage(page(post("fresh"), {}, R"({"posts":"F1"})"));
    service.releaseHeld();
    ASSERT_TRUE(tail.wait());
    EXPECT_EQ(postIds(content.catalogPosts()), QStringList{u"fresh"_s});
    EXPECT_EQ(content.catalogNextCursors().value(u"posts"_s), u"F1"_s);
    EXPECT_FALSE(content.catalogLoadingMore());
}

TEST_F(CatalogTest, FirstPageFailuresAreReportedOnlyWhenAskedAndSessionLossPassesOn)
{
    loadFirstPage(page(post("p1"), {}, R"({"posts":"P1"})"));
    struct Case {
        int status;
        bool report;
        bool passedOn;
        bool errorSet;
    };
    const Case cases[] = {{500, false, false, false}, {500, true, false, true}, {401, true, true, false}};
    for (const Case& c : cases) {
        host.setError(std::nullopt);
        service.enqueue("GET", kCatalog, ScriptedResponse::json(c.status, R"({"detail":"x"})"));
        TaskProbe<void> load(content.loadCatalogRecommendations(c.report));
        ASSERT_TRUE(load.wait());
        EXPECT_EQ(load.failed(), c.passedOn) << c.status;
        EXPECT_EQ(host.error().has_value(), c.errorSet) << c.status;
        EXPECT_EQ(postIds(content.catalogPosts()), QStringList{u"p1"_s}) << c.status;
    }
}

TEST_F(CatalogTest, SignedOutTheCatalogEmptiesWithoutARequest)
{
    loadFirstPage(page(post("p1"), clip("c1"), R"({"posts":"P1"})"));
    host.signOut();
    ASSERT_TRUE(TaskProbe<void>(content.loadCatalogRecommendations(false)).wait());
    EXPECT_TRUE(content.catalogPosts().isEmpty());
    EXPECT_TRUE(content.clipLists().catalogShorts.isEmpty());
    EXPECT_TRUE(content.catalogNextCursors().isEmpty());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(CatalogTest, SearchRefusesUnknownScopesAndSendsTheQueryTrimmed)
{
    TaskProbe<CatalogSearchPage> unknown(content.searchCatalogPage(u"кот"_s, u"channels"_s, std::nullopt));
    ASSERT_TRUE(unknown.wait());
    EXPECT_TRUE(failsWith<FormatError>(unknown.error()));
    EXPECT_TRUE(service.requests().isEmpty());

    const QString search = u"/api/social/catalog-search/"_s;
    service.enqueue("GET", search, ScriptedResponse::json(200, R"({"scope":"posts","results":[],"next_cursor":null,"has_more":false})"));
    TaskProbe<CatalogSearchPage> found(content.searchCatalogPage(u"  кот & пёс "_s, u"posts"_s, u"c 1"_s));
    ASSERT_TRUE(found.wait());
    ASSERT_FALSE(found.failed());
    EXPECT_EQ(service.requestsTo(search)[0].query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"кот & пёс"_s);
    EXPECT_EQ(service.requestsTo(search)[0].query.queryItemValue(u"cursor"_s, QUrl::FullyDecoded), u"c 1"_s);

    host.signOut();
    TaskProbe<CatalogSearchPage> signedOut(content.searchCatalogPage(u"кот"_s, u"posts"_s, std::nullopt));
    ASSERT_TRUE(signedOut.wait());
    EXPECT_TRUE(failsWith<TolvaneApiException>(signedOut.error()));
}

} // namespace
} // namespace vesk::test
