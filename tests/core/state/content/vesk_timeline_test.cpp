#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/models/vesk_admin_items.h"
#include "tests/core/state/content/content_fixture.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kTimeline = u"/api/social/vesks/news/timeline/"_s;

VeskItem newsVesk()
{
    VeskItem::Fields f;
    f.id = u"news"_s;
    f.slug = u"news"_s;
    f.title = u"Новости"_s;
    return VeskItem(f);
}

QByteArray entry(const char* type, const char* id)
{
    return QByteArray(R"({"type":")") + type + R"(","content":{"id":")" + id + R"(","text":"Запись"}})";
}

QByteArray timeline(const QByteArray& entries, const QByteArray& paging)
{
    return R"({"results":[)" + entries + "]" + (paging.isEmpty() ? QByteArray() : "," + paging) + "}";
}

QString staleMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TolvaneApiException& e) {
        return e.statusCode() == 0 ? e.message() : QString();
    } catch (...) {
    }
    return {};
}

class VeskTimelineTest : public ContentFixture {};

TEST_F(VeskTimelineTest, AFirstPageFillsTheListsAndReplacesWhatTheyHeldOfTheVesk)
{
    PostItem::Fields old;
    old.id = u"old"_s;
    old.vesk = newsVesk();
    content.setVeskPosts({PostItem(old)});
    service.enqueue("GET", kTimeline,
                    ScriptedResponse::json(200, timeline(entry("post", "p1") + "," + entry(" Short ", "c1") + ","
                                                             + entry("channel_post", "k1") + "," + entry("poll", "x")
                                                             + R"(,{"type":"post","content":{}})",
                                                         R"("next_offset":3,"total_count":9)")));
    TaskProbe<VeskTimelinePage> load(content.loadVeskTimelinePage(newsVesk()));
    ASSERT_TRUE(load.wait());
    ASSERT_FALSE(load.failed());
    EXPECT_EQ(load.value().keys, (QStringList{u"post:p1"_s, u"short:c1"_s, u"channel_post:k1"_s}));
    EXPECT_TRUE(load.value().hasMore);
    EXPECT_EQ(service.requestsTo(kTimeline)[0].rawQuery, QByteArray("limit=48&offset=0"));
    EXPECT_EQ(postIds(content.veskPosts()), QStringList{u"p1"_s});
    EXPECT_EQ(postIds(content.posts()), QStringList{u"p1"_s});
    ASSERT_EQ(content.clipLists().veskShorts.size(), 1);
    ASSERT_EQ(content.channelPosts().size(), 1);
    ASSERT_NE(content.channelPosts()[0].vesk(), nullptr);
    EXPECT_EQ(content.channelPosts()[0].vesk()->id(), u"news"_s);
    EXPECT_TRUE(content.veskTimelineLoaded(u" news "_s));
    EXPECT_TRUE(content.veskTimelineHasMore(u" news "_s));
    EXPECT_EQ(content.veskTimelinePublicationCount(u"news"_s), 9);

    // The next page continues from the stored offset.
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(entry("post", "p2"), R"("offset":3)")));
    ASSERT_TRUE(TaskProbe<VeskTimelinePage>(content.loadVeskTimelinePage(newsVesk())).wait());
    EXPECT_EQ(service.requestsTo(kTimeline)[1].rawQuery, QByteArray("limit=48&offset=3"));
    EXPECT_EQ(postIds(content.veskPosts()).size(), 2);
}

TEST_F(VeskTimelineTest, TwoIdenticalCallsShareOneRequest)
{
    service.enqueue("GET", kTimeline, ScriptedResponse::held(ScriptedResponse::json(200, timeline(entry("post", "p1"), {}))));
    TaskProbe<VeskTimelinePage> first(content.loadVeskTimelinePage(newsVesk()));
    TaskProbe<VeskTimelinePage> second(content.loadVeskTimelinePage(newsVesk()));
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(service.requestsTo(kTimeline).size(), 1);
    EXPECT_EQ(first.value().keys, second.value().keys);
    EXPECT_EQ(first.value().keys, QStringList{u"post:p1"_s});
}

TEST_F(VeskTimelineTest, AFirstPageCutsOffAnOlderLoadOfTheSameVesk)
{
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(entry("post", "p1"), R"("next_offset":1,"has_more":true)")));
    ASSERT_TRUE(TaskProbe<VeskTimelinePage>(content.loadVeskTimelinePage(newsVesk())).wait());
    service.enqueue("GET", kTimeline, ScriptedResponse::held(ScriptedResponse::json(200, timeline(entry("post", "older"), R"("offset":1)"))));
    TaskProbe<VeskTimelinePage> older(content.loadVeskTimelinePage(newsVesk()));
    ASSERT_TRUE(service.waitForHeld(1));
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(entry("post", "p1"), R"("next_offset":1)")));
    TaskProbe<VeskTimelinePage> fresh(content.loadVeskTimelinePage(newsVesk(), {}, {}, 48, 0));
    ASSERT_TRUE(fresh.wait());
    service.releaseHeld();
    ASSERT_TRUE(older.wait());
    ASSERT_TRUE(older.failed());
    EXPECT_EQ(staleMessage(older.error()), u"stale_auth_context"_s);
    EXPECT_EQ(postIds(content.veskPosts()), QStringList{u"p1"_s});
}

TEST_F(VeskTimelineTest, AnAnchoredWindowInTheMiddleKeepsThePaging)
{
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(entry("post", "p1"), R"("next_offset":1,"next_cursor":"C1","has_more":true)")));
    ASSERT_TRUE(TaskProbe<VeskTimelinePage>(content.loadVeskTimelinePage(newsVesk())).wait());
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(entry("post", "mid"), R"("offset":120,"next_offset":121,"has_more":false)")));
    TaskProbe<VeskTimelinePage> anchored(content.loadVeskTimelinePage(newsVesk(), u"mid"_s, u"post"_s));
    ASSERT_TRUE(anchored.wait());
    ASSERT_FALSE(anchored.failed());
    EXPECT_EQ(service.requestsTo(kTimeline)[1].rawQuery, QByteArray("limit=48&anchor_type=post&anchor_id=mid"));
    EXPECT_EQ(postIds(content.veskPosts()).size(), 2);
    EXPECT_TRUE(content.veskTimelineHasMore(u"news"_s));
    // The stored cursor still serves the next page.
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline({}, {})));
    ASSERT_TRUE(TaskProbe<VeskTimelinePage>(content.loadVeskTimelinePage(newsVesk())).wait());
    EXPECT_EQ(service.requestsTo(kTimeline)[2].rawQuery, QByteArray("limit=48&cursor=C1"));
}

TEST_F(VeskTimelineTest, HasMoreAndThePublicationCountFollowTheAnswer)
{
    struct Case {
        const char* name;
        QByteArray entries;
        QByteArray paging;
        bool hasMore;
        std::optional<qint64> count;
    };
    const QByteArray two = entry("post", "a") + "," + entry("post", "b");
    const Case cases[] = {
        {"total reached", two, R"("total_count":30,"next_offset":30)", false, 30},
        {"total ahead", two, R"("total_count":30,"next_offset":2)", true, 30},
        {"has_more false", two, R"("has_more":false,"next_offset":2)", false, 2},
        {"has_more true, empty page", {}, R"("has_more":true)", false, 0},
        {"has_more true", two, R"("has_more":true)", true, std::nullopt},
        {"has_more text", two, R"("has_more":"yes","total_count":99)", false, 99},
        {"fresh cursor", two, R"("has_more":true,"next_cursor":"N")", true, std::nullopt},
    };
    for (const Case& c : cases) {
        ContentPart part(host, vesks);
        service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(c.entries, c.paging)));
        TaskProbe<VeskTimelinePage> load(part.loadVeskTimelinePage(newsVesk()));
        ASSERT_TRUE(load.wait()) << c.name;
        ASSERT_FALSE(load.failed()) << c.name;
        EXPECT_EQ(load.value().hasMore, c.hasMore) << c.name;
        EXPECT_EQ(part.veskTimelineHasMore(u"news"_s), c.hasMore) << c.name;
        EXPECT_EQ(part.veskTimelinePublicationCount(u"news"_s), c.count) << c.name;
    }

    // A cursor answer that returns the cursor it was sent has no further page.
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(two, R"("has_more":true,"next_cursor":"N")")));
    ASSERT_TRUE(TaskProbe<VeskTimelinePage>(content.loadVeskTimelinePage(newsVesk())).wait());
    service.enqueue("GET", kTimeline, ScriptedResponse::json(200, timeline(two, R"("has_more":true,"next_cursor":"N")")));
    TaskProbe<VeskTimelinePage> repeated(content.loadVeskTimelinePage(newsVesk()));
    ASSERT_TRUE(repeated.wait());
    EXPECT_FALSE(repeated.value().hasMore);
    EXPECT_FALSE(content.veskTimelineHasMore(u"news"_s));
    EXPECT_FALSE(content.veskTimelineHasMore(u"local-1"_s));
}

TEST_F(VeskTimelineTest, IdsReachTheServerAsOneSegmentAndUnusableOnesSendNothing)
{
    service.setFallback(ScriptedResponse::json(200, R"({"results":[],"stats":{}})"));
    VeskItem::Fields tricky;
    tricky.id = u"../users/me"_s;
    ASSERT_TRUE(TaskProbe<VeskTimelinePage>(content.loadVeskTimelinePage(VeskItem(tricky))).wait());
    ASSERT_TRUE(TaskProbe<void>(content.loadVeskStats(VeskItem(tricky))).wait());
    ASSERT_TRUE(TaskProbe<QList<PostItem>>(content.loadSimilarPosts(u"a?b"_s)).wait());
    ASSERT_EQ(service.requests().size(), 3);
    EXPECT_EQ(service.requests()[0].rawPath, QByteArray("/api/social/vesks/..%2Fusers%2Fme/timeline/"));
    EXPECT_EQ(service.requests()[1].rawPath, QByteArray("/api/vesks/..%2Fusers%2Fme/stats/"));
    EXPECT_EQ(service.requests()[2].rawPath, QByteArray("/api/social/posts/a%3Fb/similar/"));
    EXPECT_EQ(service.requests()[2].rawQuery, QByteArray("limit=8"));

    VeskItem::Fields dots;
    dots.id = u".."_s;
    ASSERT_TRUE(TaskProbe<VeskTimelinePage>(content.loadVeskTimelinePage(VeskItem(dots))).wait());
    ASSERT_TRUE(TaskProbe<void>(content.loadVeskStats(VeskItem(dots))).wait());
    ASSERT_TRUE(TaskProbe<QList<PostItem>>(content.loadSimilarPosts(u".."_s)).wait());
    ASSERT_TRUE(TaskProbe<QList<PostItem>>(content.loadSimilarPosts(u"local-7"_s)).wait());
    EXPECT_EQ(service.requests().size(), 3);
}

TEST_F(VeskTimelineTest, StatCountersAreWholeNumbers)
{
    service.enqueue("GET", u"/api/vesks/news/stats/"_s,
                    ScriptedResponse::json(200, R"({"stats":{"views":3.5,"likes":"3.5","shares":" 12 ","posts":7,"x":null}})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadVeskStats(newsVesk())).wait());
    const QHash<QString, qint64> stats = content.veskStats().value(u"news"_s);
    EXPECT_EQ(stats.value(u"views"_s), 4);
    EXPECT_EQ(stats.value(u"likes"_s), 0);
    EXPECT_EQ(stats.value(u"shares"_s), 12);
    EXPECT_EQ(stats.value(u"posts"_s), 7);
    EXPECT_TRUE(stats.contains(u"x"_s));

    service.enqueue("GET", u"/api/vesks/news/stats/"_s, ScriptedResponse::json(500, "{}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadVeskStats(newsVesk())).wait());
    EXPECT_EQ(content.veskStats().value(u"news"_s).value(u"views"_s), 4);
}

TEST_F(VeskTimelineTest, SimilarPostsReadTheFirstPresentListAndReportFailures)
{
    const QString similar = u"/api/social/posts/p1/similar/"_s;
    service.enqueue("GET", similar, ScriptedResponse::json(200, R"({"results":null,"items":[{"id":"s1"},7,{"id":"s2"}]})"));
    TaskProbe<QList<PostItem>> found(content.loadSimilarPosts(u"p1"_s));
    ASSERT_TRUE(found.wait());
    EXPECT_EQ(postIds(found.value()), (QStringList{u"s1"_s, u"s2"_s}));

    service.enqueue("GET", similar, ScriptedResponse::json(500, R"({"detail":"nope"})"));
    TaskProbe<QList<PostItem>> failed(content.loadSimilarPosts(u"p1"_s));
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(failed.failed());
    EXPECT_TRUE(failed.value().isEmpty());
    EXPECT_TRUE(host.error().has_value());
}

TEST_F(VeskTimelineTest, ReadingProgressIsClampedAndItsFailuresIgnored)
{
    const QString progress = u"/api/social/posts/p1/reading-progress/"_s;
    service.enqueue("PATCH", progress, ScriptedResponse::json(500, "{}"));
    TaskProbe<void> sent(content.updatePostReadingProgress(u"p1"_s, 140));
    ASSERT_TRUE(sent.wait());
    EXPECT_FALSE(sent.failed());
    ASSERT_EQ(service.requestsTo(progress).size(), 1);
    EXPECT_EQ(service.requestsTo(progress)[0].body, QByteArray(R"({"progress_percent":100})"));
    ASSERT_TRUE(TaskProbe<void>(content.updatePostReadingProgress(u"local-1"_s, 10)).wait());
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(VeskTimelineTest, TheReadingStateSendsTheFirst64ValidKeysAndReadsTheAnswer)
{
    const QString state = u"/api/social/vesks/news/reading-state/"_s;
    QStringList keys{u":x"_s, u"post:"_s, u"nocolon"_s};
    for (int i = 0; i < 100; ++i) {
        keys << u"post:"_s + QString::number(i);
    }
    service.enqueue("PATCH", state, ScriptedResponse::json(200, R"({"unread_count":3,"latest_content_type":"post","latest_content_id":"99"})"));
    TaskProbe<VeskReadingState> updated(content.updateVeskReadingState(newsVesk(), keys, u"5"_s, u"post"_s));
    ASSERT_TRUE(updated.wait());
    ASSERT_FALSE(updated.failed());
    EXPECT_EQ(updated.value().unreadCount(), 3);
    EXPECT_EQ(updated.value().latestContentId(), u"99"_s);
    ASSERT_EQ(service.requestsTo(state).size(), 1);
    const JsonObject sent = parseJson(service.requestsTo(state)[0].body).toObject();
    EXPECT_EQ(sent.value(u"resume_content_id").toString(), u"5"_s);
    EXPECT_EQ(sent.value(u"resume_content_type").toString(), u"post"_s);
    const JsonArray& read = sent.value(u"read_content_keys").toArray();
    ASSERT_EQ(read.size(), 64);
    EXPECT_EQ(read[0][u"type"].toString(), u"post"_s);
    EXPECT_EQ(read[0][u"id"].toString(), u"0"_s);
    EXPECT_EQ(read[63][u"id"].toString(), u"63"_s);

    service.enqueue("GET", state, ScriptedResponse::json(500, "{}"));
    TaskProbe<VeskReadingState> failed(content.loadVeskReadingState(newsVesk()));
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(failed.failed());
    EXPECT_EQ(failed.value(), VeskReadingState());
}

} // namespace
} // namespace vesk::test
