#include "tests/core/state/content/content_fixture.h"

#include "core/api/recommendations/recommendation_client.h"
#include "core/json/json_parser.h"
#include "core/state/content/recommendation_events.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kEvents = u"/api/social/recommendations/events/"_s;

class RecommendationEventsTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        client = std::make_unique<RecommendationClient>(host.api());
        content.setRecommendationClient([this]() -> RecommendationClient& { return *client; });
        service.on("POST", kEvents, ScriptedResponse::json(200, R"({"accepted":true})"));
    }

    QList<JsonObject> sentEvents(int request) const
    {
        const JsonValue body = parseJson(service.requestsTo(kEvents)[request].body);
        QList<JsonObject> events;
        for (const JsonValue& event : body.toObject().value(u"events").toArray()) {
            events.append(event.toObject());
        }
        return events;
    }

    std::unique_ptr<RecommendationClient> client;
};

TEST_F(RecommendationEventsTest, AnExposureWithARequestIdSendsViewAndImpressionTogether)
{
    TaskProbe<bool> sent(content.recordRecommendationExposure(u"trending"_s, u"post"_s, u"p1"_s, 3, u"req-1"_s,
                                                              u"home"_s, 1500, {.completionRatio = 0.5}));
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.value());
    ASSERT_EQ(service.requestsTo(kEvents).size(), 1);
    const QList<JsonObject> events = sentEvents(0);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].value(u"event_type").toString(), u"view"_s);
    EXPECT_EQ(events[0].value(u"dwell_ms").toInt(), 1500);
    EXPECT_EQ(events[1].value(u"event_type").toString(), u"impression"_s);
    EXPECT_FALSE(events[1].contains(u"dwell_ms") && events[1].value(u"dwell_ms").toInt() != 0);
    EXPECT_EQ(events[1].value(u"request_id").toString(), u"req-1"_s);
}

TEST_F(RecommendationEventsTest, AnExposureWithoutARequestIdSendsNothing)
{
    TaskProbe<bool> sent(content.recordRecommendationExposure({}, u"short"_s, u"c1"_s, std::nullopt, u"  "_s,
                                                              u"shorts"_s, 900));
    ASSERT_TRUE(sent.wait());
    EXPECT_FALSE(sent.value());
    EXPECT_TRUE(service.requestsTo(kEvents).isEmpty());
}

TEST_F(RecommendationEventsTest, RefusedObjectsNeverReachTheClient)
{
    struct Case {
        const char* name;
        QString objectId;
        bool signedIn;
    };
    const Case cases[] = {
        {"local", u"local-42"_s, true},
        {"blank", u"   "_s, true},
        {"signed out", u"p1"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.signedIn) {
            host.signOut();
        }
        TaskProbe<bool> sent(content.recordRecommendationEvent(u"post"_s, u"open"_s, c.objectId, u"req"_s,
                                                               u"catalog"_s));
        ASSERT_TRUE(sent.wait());
        EXPECT_FALSE(sent.value());
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(RecommendationEventsTest, AnEventCarriesItsFigures)
{
    TaskProbe<bool> sent(content.recordRecommendationEvent(
        u"short"_s, u"skip"_s, u"c9"_s, u"req-9"_s, u"shorts"_s,
        {.candidateSource = u"graph"_s, .dwellMs = 700, .firstFrameMs = 120, .playbackError = true}));
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.value());
    const QList<JsonObject> events = sentEvents(0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].value(u"object_id").toString(), u"c9"_s);
    EXPECT_EQ(events[0].value(u"surface").toString(), u"shorts"_s);
    EXPECT_EQ(events[0].value(u"dwell_ms").toInt(), 700);
}

TEST(RecommendationSurfaceTest, OnlyTheThreeNamesPass)
{
    EXPECT_EQ(recommendationSurface(u"  SHORTS "_s, u"home"_s), u"shorts"_s);
    EXPECT_EQ(recommendationSurface(u"Catalog"_s, u"home"_s), u"catalog"_s);
    EXPECT_EQ(recommendationSurface(u"feed"_s, u" Fallback"_s), u" Fallback"_s);
}

} // namespace
} // namespace vesk::test
