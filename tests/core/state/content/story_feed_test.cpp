#include "tests/core/state/content/content_fixture.h"

#include "core/api/tolvane_api_exception.h"
#include "core/util/clock.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kStoryFeed = u"/api/social/stories/feed/"_s;
const QString kArchive = u"/api/social/stories/archive/"_s;

constexpr qint64 kHour = 3600;

class StoryFeedTest : public ContentFixture {
protected:
    // A story of vesk `vesk` made `ageSeconds` ago that expires `lifeSeconds`
    // after its creation.
    QByteArray story(const char* id, qint64 ageSeconds, qint64 lifeSeconds, const char* vesk = "news") const
    {
        const Instant created = host.fakeClock.now().plusMicros(-ageSeconds * 1'000'000);
        const Instant expires = created.plusMicros(lifeSeconds * 1'000'000);
        QByteArray row = QByteArray(R"({"id":")") + id + R"(","created_at":")" + created.toIso8601Utc().toUtf8()
            + R"(","expires_at":")" + expires.toIso8601Utc().toUtf8() + R"(","author":{"id":"3","username":"anna"})";
        if (vesk) {
            row += QByteArray(R"(,"vesk":{"id":")") + vesk + R"(","slug":")" + vesk + R"(","title":"Канал"})";
        }
        return row + "}";
    }

    void load(const QByteArray& rows)
    {
        service.enqueue("GET", kStoryFeed, ScriptedResponse::json(200, R"({"results":[)" + rows + "]}"));
        ASSERT_TRUE(TaskProbe<void>(content.loadStories()).wait());
    }

    QStringList ids() const
    {
        QStringList out;
        for (const StoryItem& s : content.stories()) {
            out << s.id();
        }
        return out;
    }

    void listen(bool on)
    {
        content.setListenerQuery([this] { return listening; });
        listening = on;
    }

    bool listening = false;
};

TEST_F(StoryFeedTest, TheFeedKeepsActiveVeskStoriesOnceNewestFirst)
{
    load(story("old", 25 * kHour, 48 * kHour) + "," + story("a", 2 * kHour, 24 * kHour) + ","
         + R"({"story":)" + story("b", kHour, 24 * kHour) + "}," + story("a", 2 * kHour, 24 * kHour) + ","
         + story("nov", kHour, 24 * kHour, nullptr) + "," + story("qa", kHour, 24 * kHour, "qa_lab") + ","
         + R"({"caption":"без id","vesk":{"id":"news","slug":"news"}},5)");
    // "old" is older than a day whatever its expiry says.
    EXPECT_EQ(ids(), (QStringList{u"b"_s, u"a"_s}));
    EXPECT_EQ(service.requestsTo(kStoryFeed)[0].rawQuery, QByteArray("limit=30"));
}

TEST_F(StoryFeedTest, DeletedAndDeletingStoriesStayOut)
{
    content.storyCollection().deletedIds.insert(u"gone"_s);
    content.storyCollection().pendingDeletionIds.insert(u"going"_s);
    load(story("gone", kHour, 24 * kHour) + "," + story("going", kHour, 24 * kHour) + ","
         + story("kept", kHour, 24 * kHour));
    EXPECT_EQ(ids(), QStringList{u"kept"_s});
}

TEST_F(StoryFeedTest, ASignedOutViewerHasNoStories)
{
    load(story("a", kHour, 24 * kHour));
    host.signOut();
    ASSERT_TRUE(TaskProbe<void>(content.loadStories()).wait());
    EXPECT_TRUE(content.stories().isEmpty());
    EXPECT_EQ(service.requestsTo(kStoryFeed).size(), 1);
}

TEST_F(StoryFeedTest, OfTwoLoadsTheSecondStores)
{
    service.enqueue("GET", kStoryFeed,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + story("first", kHour, 24 * kHour) + "]}")));
    TaskProbe<void> first(content.loadStories());
    ASSERT_TRUE(service.waitForHeld(1));
    load(story("second", kHour, 24 * kHour));
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(ids(), QStringList{u"second"_s});
}

TEST_F(StoryFeedTest, AViewDuringALoadDiscardsItsAnswer)
{
    load(story("kept", kHour, 24 * kHour));
    service.enqueue("GET", kStoryFeed,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + story("late", kHour, 24 * kHour) + "]}")));
    TaskProbe<void> running(content.loadStories());
    ASSERT_TRUE(service.waitForHeld(1));
    StoryFeedState& record = content.storyCollection();
    record.viewedIds.insert(u"kept"_s);
    ++record.revision;
    service.releaseHeld();
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(ids(), QStringList{u"kept"_s});
    EXPECT_TRUE(content.hasSeenStory(content.stories()[0]));
}

TEST_F(StoryFeedTest, AnAccountSwitchForgetsTheRecordAndDropsTheAnswer)
{
    content.storyCollection().likedIds.insert(u"a"_s);
    service.enqueue("GET", kStoryFeed,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + story("a", kHour, 24 * kHour) + "]}")));
    TaskProbe<void> running(content.loadStories());
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(running.wait());
    EXPECT_TRUE(content.stories().isEmpty());
    EXPECT_FALSE(content.hasLikedStory(StoryItem::fromJson(JsonObject{{u"id"_s, u"a"_s}})));
}

TEST_F(StoryFeedTest, OtherFeedFailuresReachTheCaller)
{
    load(story("a", kHour, 24 * kHour));
    service.enqueue("GET", kStoryFeed, ScriptedResponse::json(500, R"({"detail":"boom"})"));
    TaskProbe<void> failing(content.loadStories());
    ASSERT_TRUE(failing.wait());
    EXPECT_TRUE(failsWith<TolvaneApiException>(failing.error()));
    EXPECT_EQ(ids(), QStringList{u"a"_s});
}

TEST_F(StoryFeedTest, AMissingFeedAsksTheArchiveAndAtMostTwelveVesks)
{
    QList<PostItem> posts;
    for (int i = 0; i < 15; ++i) {
        posts.append(PostItem::fromJson(JsonObject{
            {u"id"_s, u"p"_s + QString::number(i)},
            {u"vesk"_s, JsonObject{{u"id"_s, u"v"_s + QString::number(i)}, {u"slug"_s, u"v"_s + QString::number(i)}}}}));
    }
    posts.append(PostItem::fromJson(JsonObject{
        {u"id"_s, u"dup"_s}, {u"vesk"_s, JsonObject{{u"id"_s, u"v0"_s}, {u"slug"_s, u"v0"_s}}}}));
    content.setVeskPosts(posts);
    service.enqueue("GET", kStoryFeed, ScriptedResponse::json(404, R"({"detail":"Not found"})"));
    service.enqueue("GET", kArchive, ScriptedResponse::json(500, "{}"));
    service.enqueue("GET", u"/api/vesks/v3/stories/"_s,
                    ScriptedResponse::json(200, R"({"items":[)" + story("s3", kHour, 24 * kHour, "v3") + "]}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadStories()).wait());

    EXPECT_EQ(service.requestsTo(kArchive)[0].rawQuery, QByteArray("mode=active&limit=12"));
    int vesksAsked = 0;
    for (const RecordedRequest& request : service.requests()) {
        if (request.path.startsWith(u"/api/vesks/"_s)) {
            ++vesksAsked;
            EXPECT_EQ(request.rawQuery, QByteArray("limit=8"));
        }
    }
    EXPECT_EQ(vesksAsked, 12);
    EXPECT_EQ(ids(), QStringList{u"s3"_s});
}

TEST_F(StoryFeedTest, TheArchiveGetsTheActiveVeskAndEveryFailureKeepsTheList)
{
    load(story("kept", kHour, 24 * kHour));
    vesks.active = VeskItem::fromJson(JsonObject{{u"id"_s, u"my vesk"_s}, {u"slug"_s, u"mine"_s}});
    service.enqueue("GET", kStoryFeed, ScriptedResponse::json(404, "{}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadStories()).wait());
    EXPECT_EQ(service.requestsTo(kArchive)[0].rawQuery, QByteArray("mode=active&limit=12&vesk_id=my%20vesk"));
    ASSERT_EQ(service.requestsTo(u"/api/vesks/my vesk/stories/"_s).size(), 1);
    EXPECT_EQ(service.requestsTo(u"/api/vesks/my vesk/stories/"_s)[0].rawPath, QByteArray("/api/vesks/my%20vesk/stories/"));
    EXPECT_EQ(ids(), QStringList{u"kept"_s});
}

TEST_F(StoryFeedTest, ArchiveStoriesWithoutAVeskTakeTheActiveOne)
{
    vesks.active = VeskItem::fromJson(JsonObject{{u"id"_s, u"mine"_s}, {u"slug"_s, u"mine"_s}});
    service.enqueue("GET", kStoryFeed, ScriptedResponse::json(404, "{}"));
    service.enqueue("GET", kArchive, ScriptedResponse::json(200, R"({"results":[)" + story("own", kHour, 24 * kHour, nullptr) + "]}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadStories()).wait());
    ASSERT_EQ(ids(), QStringList{u"own"_s});
    EXPECT_EQ(content.stories()[0].vesk()->id(), u"mine"_s);
}

TEST_F(StoryFeedTest, TheExpiryTimerDropsAStoryAndReArms)
{
    listen(true);
    load(story("soon", kHour, kHour + 600) + "," + story("later", kHour, 2 * kHour));
    content.scheduleStoryExpiry();
    ASSERT_TRUE(content.storyExpiryArmed());
    EXPECT_EQ(*content.storyExpiryDeadline(), host.fakeClock.now().plusMicros(600'000'000));

    host.advanceMillis(599'000);
    EXPECT_EQ(ids().size(), 2);
    const int emitsBefore = host.emits;
    host.advanceMillis(1'000);
    EXPECT_EQ(ids(), QStringList{u"later"_s});
    EXPECT_EQ(host.emits, emitsBefore + 1);
    // The state's notification re-runs the scheduling.
    content.scheduleStoryExpiry();
    ASSERT_TRUE(content.storyExpiryArmed());
    EXPECT_EQ(*content.storyExpiryDeadline(), host.fakeClock.now().plusMicros(kHour * 1'000'000 - 600'000'000));
}

TEST_F(StoryFeedTest, NoListenersNoTimer)
{
    listen(false);
    load(story("soon", kHour, kHour + 600));
    content.scheduleStoryExpiry();
    EXPECT_FALSE(content.storyExpiryArmed());
    listening = true;
    content.scheduleStoryExpiry();
    EXPECT_TRUE(content.storyExpiryArmed());
    content.cancelStoryExpiry();
    EXPECT_FALSE(content.storyExpiryArmed());
    EXPECT_FALSE(content.storyExpiryDeadline().has_value());
}

TEST_F(StoryFeedTest, PredicatesFollowTheRecordAndTheReports)
{
    load(story("a", kHour, 24 * kHour) + "," + story("b", 2 * kHour, 24 * kHour, "other"));
    const StoryItem a = content.stories()[0];
    EXPECT_TRUE(content.hasUnseenStories(content.stories().items()));
    content.storyCollection().viewedIds = {u"a"_s, u"b"_s};
    EXPECT_FALSE(content.hasUnseenStories(content.stories().items()));
    EXPECT_FALSE(content.isStoryLocallyHidden(a));
    content.storyCollection().deletedIds.insert(u"a"_s);
    EXPECT_TRUE(content.isStoryLocallyHidden(a));

    const TolvaneUser byName = makeUser(QString(), u"ANNA"_s);
    // The source user of a vesk story is its vesk, so the author's name does not match.
    EXPECT_TRUE(content.activeStoriesForUser(byName).isEmpty());
    EXPECT_EQ(content.activeStoriesForUser(content.stories()[1].sourceUser()).size(), 1);
}

} // namespace
} // namespace vesk::test
