#include "tests/core/state/content/content_fixture.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kLive = u"/api/live/streams/"_s;

QByteArray stream(const char* id, const char* status = "live", const char* vesk = "news")
{
    return QByteArray(R"({"id":")") + id + R"(","status":")" + status + R"(","title":"Эфир","vesk":{"id":")" + vesk
        + R"(","slug":")" + vesk + R"(","title":"Канал"}})";
}

QStringList streamIds(const QList<LiveStreamItem>& streams)
{
    QStringList ids;
    for (const LiveStreamItem& s : streams) {
        ids << s.id();
    }
    return ids;
}

class LiveStreamsTest : public ContentFixture {
protected:
    void load(const QByteArray& body)
    {
        service.enqueue("GET", kLive, ScriptedResponse::json(200, body));
        ASSERT_TRUE(TaskProbe<void>(content.loadLiveStreams()).wait());
    }
};

TEST_F(LiveStreamsTest, TheListIsReadFromInnerObjectsWithoutQaVesksOrRepeats)
{
    load(R"({"results":[{"stream":)" + stream("s1") + "}," + stream("s2", "live", "qa_lab") + "," + stream("s1") + ","
         + R"({"id":"novesk"},7,{"broadcast":)" + stream("s3") + "}]}");
    EXPECT_EQ(streamIds(content.liveStreams()), (QStringList{u"s1"_s, u"s3"_s}));
    EXPECT_EQ(service.requestsTo(kLive)[0].rawQuery, QByteArray("limit=50&scope=active"));
    EXPECT_TRUE(content.liveStateFences().contains(u"s1"_s));
}

TEST_F(LiveStreamsTest, LocalChangesDuringALoadWinOverTheAnswer)
{
    load(R"({"results":[)" + stream("ending") + "," + stream("gone") + "]}");
    ASSERT_EQ(content.liveStreams().size(), 2);

    service.enqueue("GET", kLive,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + stream("ending") + "]}")));
    TaskProbe<void> running(content.loadLiveStreams());
    ASSERT_TRUE(service.waitForHeld(1));
    // While the answer is held, the viewer ends one stream and starts one.
    QList<LiveStreamItem> local = content.liveStreams().items();
    local[0] = local[0].copyWith({.status = u"ended"_s});
    local.append(LiveStreamItem::fromJson(JsonObject{{u"id"_s, u"started"_s}, {u"status"_s, u"live"_s}}));
    content.setLiveStreams(local);
    ++content.liveFence(u"ending"_s)->revision;
    content.liveFence(u"started"_s)->revision = 1;
    service.releaseHeld();
    ASSERT_TRUE(running.wait());

    EXPECT_EQ(streamIds(content.liveStreams()), (QStringList{u"ending"_s, u"started"_s}));
    EXPECT_EQ(content.liveStreams()[0].status(), u"ended"_s);
}

TEST_F(LiveStreamsTest, OfTwoLoadsOnlyTheSecondApplies)
{
    service.enqueue("GET", kLive, ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + stream("first") + "]}")));
    TaskProbe<void> first(content.loadLiveStreams());
    ASSERT_TRUE(service.waitForHeld(1));
    service.enqueue("GET", kLive, ScriptedResponse::json(200, R"({"items":[)" + stream("second") + "]}"));
    ASSERT_TRUE(TaskProbe<void>(content.loadLiveStreams()).wait());
    service.releaseHeld();
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(streamIds(content.liveStreams()), QStringList{u"second"_s});
}

TEST_F(LiveStreamsTest, FailuresKeepTheListAndTheStatusMessage)
{
    load(R"({"results":[)" + stream("s1") + "]}");
    content.setLiveStatusMessage(u"Эфир завершён"_s);
    service.enqueue("GET", kLive, ScriptedResponse::json(500, R"({"detail":"nope"})"));
    TaskProbe<void> failed(content.loadLiveStreams());
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(failed.failed());
    EXPECT_EQ(streamIds(content.liveStreams()), QStringList{u"s1"_s});
    EXPECT_EQ(content.liveStatusMessage(), u"Эфир завершён"_s);
    load(R"({"results":[]})");
    EXPECT_TRUE(content.liveStreams().isEmpty());
    EXPECT_TRUE(content.liveStatusMessage().isEmpty());
}

TEST(LiveRows, RemovedRowsComeBackAfterTheCurrentOnesOncePerKey)
{
    const QList<QString> current{u"a"_s, u"b"_s};
    const QList<QString> removed{u"b"_s, u"c"_s, u"c"_s, u"d"_s};
    const std::function<QString(const QString&)> key = [](const QString& row) { return row; };
    EXPECT_EQ(restoreRemovedLiveRows(current, removed, key), (QList<QString>{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
}

} // namespace
} // namespace vesk::test
