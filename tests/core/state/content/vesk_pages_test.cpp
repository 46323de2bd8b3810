#include "core/api/tolvane_api_exception.h"
#include "core/util/errors.h"
#include "tests/core/state/content/content_fixture.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

VeskItem pageVesk(const QString& id, const QString& slug, bool personal = false)
{
    VeskItem::Fields f;
    f.id = id;
    f.slug = slug;
    f.title = u"Канал"_s;
    f.personalProfileFlag = personal;
    return VeskItem(f);
}

QByteArray channelPost(const char* id, const char* createdAt)
{
    return QByteArray(R"({"id":")") + id + R"(","title":"Анонс","created_at":")" + createdAt + R"("})";
}

class VeskPagesTest : public ContentFixture {};

TEST_F(VeskPagesTest, PagesAreReadByIdElseBySlugAndNeitherSendsNothing)
{
    service.setFallback(ScriptedResponse::json(200, R"({"posts":[],"shorts":[]})"));
    ASSERT_TRUE(TaskProbe<QList<PostItem>>(content.fetchVeskPosts(pageVesk({}, u" novosti "_s))).wait());
    ASSERT_TRUE(TaskProbe<VeskClipsPage>(content.fetchVeskClipsPage(pageVesk(u"a/b"_s, u"x"_s), u"c 2"_s)).wait());
    ASSERT_TRUE(TaskProbe<QList<PostItem>>(content.fetchVeskPosts(pageVesk({}, {}))).wait());
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].rawPath, QByteArray("/api/vesks/novosti/feed/"));
    EXPECT_EQ(service.requests()[0].rawQuery, QByteArray("limit=24"));
    EXPECT_EQ(service.requests()[1].rawPath, QByteArray("/api/vesks/a%2Fb/clips/"));
    EXPECT_EQ(service.requests()[1].rawQuery, QByteArray("limit=36&cursor=c%202"));
}

TEST_F(VeskPagesTest, APersonalPageShowsItsLockedPostsAnotherVeskDoesNot)
{
    const QByteArray posts =
        R"({"posts":[{"id":"open","text":"Открыто"},{"id":"paid","text":"Платно","audience":"paid"}]})";
    struct Case {
        bool personal;
        QStringList ids;
    };
    const Case cases[] = {{true, {u"open"_s, u"paid"_s}}, {false, {u"open"_s}}};
    for (const Case& c : cases) {
        service.enqueue("GET", u"/api/vesks/me/feed/"_s, ScriptedResponse::json(200, posts));
        TaskProbe<QList<PostItem>> load(content.fetchVeskPosts(pageVesk(u"me"_s, u"me"_s, c.personal)));
        ASSERT_TRUE(load.wait());
        ASSERT_FALSE(load.failed());
        QStringList ids = postIds(load.value());
        ids.sort();
        EXPECT_EQ(ids, c.ids) << c.personal;
        for (const PostItem& post : load.value()) {
            ASSERT_NE(post.vesk(), nullptr);
            EXPECT_EQ(post.vesk()->id(), u"me"_s);
        }
    }
}

TEST_F(VeskPagesTest, ANumericNextCursorFailsTheClipsPage)
{
    const QString clips = u"/api/vesks/news/clips/"_s;
    service.enqueue("GET", clips, ScriptedResponse::json(200, R"({"clips":[],"next_cursor":5})"));
    TaskProbe<VeskClipsPage> numeric(content.fetchVeskClipsPage(pageVesk(u"news"_s, u"news"_s)));
    ASSERT_TRUE(numeric.wait());
    EXPECT_TRUE(failsWith<FormatError>(numeric.error()));

    service.enqueue("GET", clips, ScriptedResponse::json(200, R"({"clips":[{"id":"c1","video_url":"https://media.vesk.test/c.mp4"}],"next_cursor":"N2"})"));
    TaskProbe<VeskClipsPage> text(content.fetchVeskClipsPage(pageVesk(u"news"_s, u"news"_s)));
    ASSERT_TRUE(text.wait());
    ASSERT_FALSE(text.failed());
    EXPECT_EQ(text.value().nextCursor, u"N2"_s);
    EXPECT_EQ(text.value().items.size(), 1);
}

TEST_F(VeskPagesTest, PersonalClipPagesNormaliseTheModeAndPage)
{
    const QString feed = u"/api/social/shorts/feed/"_s;
    ASSERT_TRUE(TaskProbe<PersonalShortPage>(content.loadPersonalShortsPage(u"drafts"_s, {}, {}, 0)).wait());
    EXPECT_TRUE(service.requests().isEmpty());

    struct Case {
        QString mode;
        QString veskId;
        QString cursor;
        qint64 offset;
        QByteArray answer;
        QByteArray query;
        bool hasMore;
        qint64 nextOffset;
    };
    const QByteArray oneClip = R"("shorts":[{"id":"c1","video_url":"https://media.vesk.test/c.mp4"}])";
    const Case cases[] = {
        {u" Liked "_s, u"v1"_s, {}, 0, "{" + oneClip + R"(,"has_more":true,"next_offset":1})",
         "mode=liked&limit=24&offset=0", true, 1},
        {u"mine"_s, u" v 1 "_s, {}, -5, "{" + oneClip + R"(,"has_more":true})", "mode=mine&limit=24&offset=0&vesk_id=v%201",
         true, 1},
        {u"saved"_s, {}, u"K"_s, 0, "{" + oneClip + R"(,"has_more":true,"next_cursor":"K"})",
         "mode=saved&limit=24&cursor=K", false, 1},
        {u"saved"_s, {}, {}, 4, R"({"shorts":[],"has_more":true,"next_offset":9})", "mode=saved&limit=24&offset=4", false, 9},
    };
    for (const Case& c : cases) {
        service.enqueue("GET", feed, ScriptedResponse::json(200, c.answer));
        TaskProbe<PersonalShortPage> page(content.loadPersonalShortsPage(c.mode, c.veskId, c.cursor, c.offset));
        ASSERT_TRUE(page.wait()) << c.query.constData();
        ASSERT_FALSE(page.failed()) << c.query.constData();
        EXPECT_EQ(service.requests().last().rawQuery, c.query);
        EXPECT_EQ(page.value().hasMore, c.hasMore) << c.query.constData();
        EXPECT_EQ(page.value().nextOffset, c.nextOffset) << c.query.constData();
    }

    service.enqueue("GET", feed, ScriptedResponse::json(500, R"({"detail":"nope"})"));
    TaskProbe<PersonalShortPage> failed(content.loadPersonalShortsPage(u"mine"_s, {}, {}, 0));
    ASSERT_TRUE(failed.wait());
    EXPECT_TRUE(failsWith<TolvaneApiException>(failed.error()));
    EXPECT_TRUE(host.error().has_value());
}

TEST_F(VeskPagesTest, ChannelPostsKeepTheirLastListOnFailureAndSkipAFailedDropsRequest)
{
    vesks.active = pageVesk(u"news"_s, u"news"_s);
    const QString channel = u"/api/social/channel/"_s;
    const QString drops = u"/api/social/drops/"_s;
    service.enqueue("GET", channel, ScriptedResponse::json(200, R"({"results":[)" + channelPost("k1", "2026-01-01T10:00:00Z") + "]}"));
    service.enqueue("GET", drops, ScriptedResponse::json(200, R"({"items":[)" + channelPost("d1", "2026-02-01T10:00:00Z") + "]}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadChannelPosts()).wait());
    ASSERT_EQ(content.channelPosts().size(), 2);
    EXPECT_EQ(content.channelPosts()[0].id(), u"d1"_s);
    EXPECT_EQ(service.requestsTo(channel)[0].rawQuery, QByteArray("limit=10&vesk_id=news"));

    service.enqueue("GET", channel, ScriptedResponse::json(500, R"({"detail":"nope"})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadChannelPosts()).wait());
    EXPECT_EQ(content.channelPosts().size(), 2);
    EXPECT_TRUE(host.error().has_value());

    service.enqueue("GET", channel, ScriptedResponse::json(200, R"({"results":[)" + channelPost("k2", "2026-03-01T10:00:00Z") + "]}"));
    service.enqueue("GET", drops, ScriptedResponse::json(500, R"({"detail":"nope"})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadChannelPosts()).wait());
    ASSERT_EQ(content.channelPosts().size(), 1);
    EXPECT_EQ(content.channelPosts()[0].id(), u"k2"_s);
}

TEST_F(VeskPagesTest, ProfileContentFillsTheActiveVeskListsAndFallsBackToWhatIsKnown)
{
    vesks.active = pageVesk(u"news"_s, u"news"_s, true);
    service.enqueue("GET", u"/api/vesks/news/feed/"_s, ScriptedResponse::json(200, R"({"posts":[{"id":"p1","text":"Моя запись"}]})"));
    service.enqueue("GET", u"/api/vesks/news/clips/"_s, ScriptedResponse::json(200, R"({"clips":[{"id":"c1","video_url":"https://media.vesk.test/c.mp4"}]})"));
    ASSERT_TRUE(TaskProbe<void>(content.loadProfileContent()).wait());
    EXPECT_EQ(postIds(content.veskPosts()), QStringList{u"p1"_s});
    EXPECT_EQ(postIds(content.posts()), QStringList{u"p1"_s});
    ASSERT_EQ(content.clipLists().veskShorts.size(), 1);
    EXPECT_EQ(service.requestsTo(u"/api/vesks/news/clips/"_s)[0].rawQuery, QByteArray("limit=24"));

    service.enqueue("GET", u"/api/vesks/news/feed/"_s, ScriptedResponse::json(500, "{}"));
    service.enqueue("GET", u"/api/vesks/news/clips/"_s, ScriptedResponse::json(500, "{}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadProfileContent()).wait());
    EXPECT_EQ(postIds(content.veskPosts()), QStringList{u"p1"_s});
    ASSERT_EQ(content.clipLists().veskShorts.size(), 1);
    EXPECT_EQ(content.clipLists().veskShorts[0].id(), u"c1"_s);

    vesks.active.reset();
    ASSERT_TRUE(TaskProbe<void>(content.loadProfileContent()).wait());
    EXPECT_TRUE(content.veskPosts().isEmpty());
    EXPECT_TRUE(content.clipLists().veskShorts.isEmpty());
}

} // namespace
} // namespace vesk::test
