#include "tests/core/state/content/content_fixture.h"

#include "core/api/recommendations/recommendation_client.h"
#include "core/json/json_parser.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kPreferences = u"/api/social/recommendations/preferences/"_s;

PostItem hidablePost(const QString& id, const QString& surface = {})
{
    JsonObject json{{u"id"_s, id}};
    if (!surface.isNull()) {
        json.insert(u"recommendation_surface"_s, surface);
    }
    return PostItem::fromJson(json);
}

ShortItem hidableClip(const QString& id, const QString& surface = {})
{
    JsonObject json{{u"id"_s, id}, {u"video_url"_s, u"https://media.example/v.mp4"_s}};
    if (!surface.isNull()) {
        json.insert(u"recommendation_surface"_s, surface);
    }
    return ShortItem::fromJson(json);
}

QStringList clipIds(const QList<ShortItem>& clips)
{
    QStringList ids;
    for (const ShortItem& clip : clips) {
        ids << clip.id();
    }
    return ids;
}

class NotInterestedTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        client = std::make_unique<RecommendationClient>(host.api());
        content.setRecommendationClient([this]() -> RecommendationClient& { return *client; });
        service.setFallback(ScriptedResponse::json(200, "{}"));
    }

    bool result(QCoro::Task<bool> task)
    {
        TaskProbe<bool> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe.wait() && probe.value();
    }

    std::unique_ptr<RecommendationClient> client;
};

TEST_F(NotInterestedTest, APostLeavesOnlyTheListOfItsSurface)
{
    struct Case {
        QString surface;
        QString sent;
        bool fromCatalog;
    };
    const Case cases[] = {
        {QString(), u"home"_s, false},
        {u"weird"_s, u"home"_s, false},
        {u" HOME "_s, u"home"_s, false},
        {u"catalog"_s, u"catalog"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface.toStdString());
        const PostItem shown = hidablePost(u"p1"_s, c.surface);
        content.setPosts({shown, hidablePost(u"p2"_s)});
        content.setCatalogPosts({shown});
        service.enqueue("POST", kPreferences, ScriptedResponse::json(200, "{}"));
        EXPECT_TRUE(result(content.markPostNotInterested(u" p1 "_s)));
        EXPECT_EQ(postIds(content.posts()), c.fromCatalog ? (QStringList{u"p1"_s, u"p2"_s}) : QStringList{u"p2"_s});
        EXPECT_EQ(postIds(content.catalogPosts()), c.fromCatalog ? QStringList{} : QStringList{u"p1"_s});
        const JsonObject sent = parseJson(service.requestsTo(kPreferences).last().body).toObject();
        EXPECT_EQ(sent.value(u"surface"_s), JsonValue(c.sent));
        EXPECT_EQ(sent.value(u"target_kind"_s), JsonValue(u"post"_s));
        EXPECT_EQ(sent.value(u"target_id"_s), JsonValue(u"p1"_s));
        EXPECT_EQ(sent.value(u"value"_s), JsonValue(u"hide"_s));
    }
}

TEST_F(NotInterestedTest, ACatalogClipLeavesOnlyTheCatalog)
{
    const ShortItem fromCatalog = hidableClip(u"c1"_s, u"catalog"_s);
    // The home screen shows the same clip; the shorts feed another one.
    content.clipLists().shorts = QList<ShortItem>{hidableClip(u"c9"_s)};
    content.clipLists().catalogShorts = QList<ShortItem>{fromCatalog, hidableClip(u"c2"_s)};
    content.setHomeClips(QList<ShortItem>{hidableClip(u"c1"_s)}, {hidableClip(u"c1"_s)});
    service.enqueue("POST", kPreferences, ScriptedResponse::json(200, "{}"));
    EXPECT_TRUE(result(content.markShortNotInterested(u"c1"_s)));
    EXPECT_EQ(clipIds(content.clips().catalogShorts), (QStringList{u"c2"_s}));
    EXPECT_EQ(clipIds(content.clips().shorts), (QStringList{u"c9"_s}));
    EXPECT_EQ(clipIds(*content.homeClipsForYou()), (QStringList{u"c1"_s}));
    EXPECT_EQ(clipIds(content.homeClipsFollowing()), (QStringList{u"c1"_s}));
}

TEST_F(NotInterestedTest, ARefusedMarkRestoresTheListsExactly)
{
    content.clipLists().shorts = QList<ShortItem>{hidableClip(u"c0"_s), hidableClip(u"c1"_s), hidableClip(u"c2"_s)};
    content.setHomeClips(QList<ShortItem>{hidableClip(u"c1"_s), hidableClip(u"c3"_s)}, {hidableClip(u"c1"_s)});
    service.enqueue("POST", kPreferences,
                    ScriptedResponse::held(ScriptedResponse::json(400, R"({"detail":"нельзя"})")));
    TaskProbe<bool> done(content.markShortNotInterested(u"c1"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(clipIds(content.clips().shorts), (QStringList{u"c0"_s, u"c2"_s}));
    EXPECT_EQ(clipIds(*content.homeClipsForYou()), (QStringList{u"c3"_s}));
    EXPECT_TRUE(content.homeClipsFollowing().isEmpty());
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(done.value());
    EXPECT_EQ(clipIds(content.clips().shorts), (QStringList{u"c0"_s, u"c1"_s, u"c2"_s}));
    EXPECT_EQ(clipIds(*content.homeClipsForYou()), (QStringList{u"c1"_s, u"c3"_s}));
    EXPECT_EQ(clipIds(content.homeClipsFollowing()), (QStringList{u"c1"_s}));
    EXPECT_FALSE(host.error().has_value());
}

TEST_F(NotInterestedTest, LocalOrSignedOutMarksStayLocal)
{
    content.setPosts({hidablePost(u"local-1"_s), hidablePost(u"p2"_s)});
    EXPECT_TRUE(result(content.markPostNotInterested(u"local-1"_s)));
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"p2"_s}));
    host.signOut();
    EXPECT_TRUE(result(content.markPostNotInterested(u"p2"_s)));
    EXPECT_TRUE(content.posts().isEmpty());
    EXPECT_FALSE(result(content.markPostNotInterested(u"absent"_s)));
    EXPECT_FALSE(result(content.markPostNotInterested(u"  "_s)));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(NotInterestedTest, AnUndoPutsItAtTheHeadAndARefusalTakesItOutAgain)
{
    const PostItem before = hidablePost(u"p1"_s);
    content.setPosts({hidablePost(u"p2"_s), hidablePost(u"p1"_s)});
    service.enqueue("DELETE", kPreferences, ScriptedResponse::json(200, "{}"));
    EXPECT_TRUE(result(content.undoPostNotInterested(before)));
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"p1"_s, u"p2"_s}));
    const JsonObject sent = parseJson(service.requestsTo(kPreferences).last().body).toObject();
    EXPECT_EQ(sent.value(u"target_id"_s), JsonValue(u"p1"_s));
    EXPECT_FALSE(sent.contains(u"value"_s));

    service.enqueue("DELETE", kPreferences, ScriptedResponse::json(500, "{}"));
    EXPECT_FALSE(result(content.undoPostNotInterested(before)));
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"p2"_s}));
}

TEST_F(NotInterestedTest, AnAccountSwitchDuringAMarkLeavesTheListsAlone)
{
    content.setPosts({hidablePost(u"p1"_s), hidablePost(u"p2"_s)});
    service.enqueue("POST", kPreferences,
                    ScriptedResponse::held(ScriptedResponse::json(400, R"({"detail":"нельзя"})")));
    TaskProbe<bool> done(content.markPostNotInterested(u"p1"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(done.value());
    EXPECT_EQ(postIds(content.posts()), (QStringList{u"p2"_s}));
}

} // namespace
} // namespace vesk::test
