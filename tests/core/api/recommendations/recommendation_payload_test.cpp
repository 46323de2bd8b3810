#include "core/api/recommendations/recommendation_client.h"
#include "core/api/recommendations/recommendation_event_payload.h"
#include "core/api/recommendations/secure_uuid.h"
#include "core/json/json_writer.h"
#include "core/util/random_source.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vesk {
namespace {

RecommendationEventFields dwell()
{
    return {.surface = QStringLiteral("home"),
            .contentKind = QStringLiteral("post"),
            .objectId = QStringLiteral("p1"),
            .eventType = QStringLiteral("dwell"),
            .requestId = QStringLiteral("req-1"),
            .visibleMs = 1200,
            .foregroundMs = 1100,
            .visibleFraction = 0.5};
}

TEST(SecureUuid, VersionAndVariantBitsInTheRfcLayout)
{
    const QRegularExpression layout(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (quint64 seed = 0; seed < 64; ++seed) {
        SeededRandom random(seed);
        const QString uuid = secureUuidV4(random);
        SCOPED_TRACE(uuid.toStdString());
        EXPECT_TRUE(layout.match(uuid).hasMatch());
    }
    EXPECT_NE(secureUuidV4(), secureUuidV4());
}

TEST(RecommendationEventPayload, WritesOnlyWhatSaysSomethingAndClosesWithTheClientValues)
{
    const RecommendationEventPayload payload(dwell());
    const QString session = RecommendationClient::sessionId();
    EXPECT_EQ(payload.sessionId(), session);
    EXPECT_EQ(RecommendationEventPayload(dwell()).sessionId(), session);
    EXPECT_NE(RecommendationEventPayload(dwell()).eventId(), payload.eventId());
    const QByteArray expected = "{\"event_id\":\"" + payload.eventId().toUtf8()
        + "\",\"surface\":\"home\",\"content_kind\":\"post\",\"object_id\":\"p1\",\"event_type\":\"dwell\","
          "\"request_id\":\"req-1\",\"session_id\":\""
        + session.toUtf8()
        + "\",\"visible_ms\":1200,\"foreground_ms\":1100,\"visible_fraction\":0.5,"
          "\"network_class\":\"unknown\",\"device_class\":\"phone\"}";
    EXPECT_EQ(writeJson(payload.toJson()), expected);
}

TEST(RecommendationEventPayload, BoundsApplyOnWritingOnly)
{
    RecommendationEventFields fields = dwell();
    fields.requestId = QStringLiteral("  req-2  ");
    fields.position = 0;
    fields.dwellMs = 30'000'000;
    fields.visibleMs = 21'600'001;
    fields.foregroundMs = 0;
    fields.mediaDurationMs = 90'000'000;
    fields.visibleFraction = 1.0;
    fields.completionRatio = 1.0;
    fields.firstFrameMs = 700'000;
    fields.rebufferMs = 25'000'000;
    fields.playbackError = true;
    fields.candidateSource = QStringLiteral(" graph ");
    const RecommendationEventPayload payload(fields);
    EXPECT_TRUE(RecommendationClient::validEvent(payload));
    const JsonObject json = payload.toJson();
    EXPECT_EQ(json.value(u"request_id").toString(), QStringLiteral("req-2"));
    EXPECT_EQ(json.value(u"position").toInt(-1), 0);
    EXPECT_EQ(json.value(u"dwell_ms").toInt(), 21'600'000);
    EXPECT_EQ(json.value(u"visible_ms").toInt(), 21'600'000);
    EXPECT_FALSE(json.contains(u"foreground_ms"));
    EXPECT_EQ(json.value(u"media_duration_ms").toInt(), 86'400'000);
    EXPECT_EQ(json.value(u"first_frame_ms").toInt(), 600'000);
    EXPECT_EQ(json.value(u"rebuffer_ms").toInt(), 21'600'000);
    EXPECT_TRUE(json.value(u"playback_error").toBool());
    EXPECT_EQ(json.value(u"candidate_source").toString(), QStringLiteral("graph"));
    EXPECT_FALSE(json.contains(u"app_version"));
    const QStringList keys = json.keys();
    EXPECT_EQ(keys.mid(keys.size() - 2), (QStringList{QStringLiteral("network_class"), QStringLiteral("device_class")}));
}

TEST(RecommendationEventPayload, Validation)
{
    struct Row {
        const char* name;
        std::function<void(RecommendationEventFields&)> change;
        bool valid;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows{
        {"as made", [](RecommendationEventFields&) {}, true},
        {"surface in capitals with blanks", [](RecommendationEventFields& f) { f.surface = QStringLiteral(" Shorts "); }, true},
        {"unknown surface", [](RecommendationEventFields& f) { f.surface = QStringLiteral("all"); }, false},
        {"unknown kind", [](RecommendationEventFields& f) { f.contentKind = QStringLiteral("story"); }, false},
        {"unknown type", [](RecommendationEventFields& f) { f.eventType = QStringLiteral("like"); }, false},
        {"object id of 64", [](RecommendationEventFields& f) { f.objectId = QString(64, u'o'); }, true},
        {"object id of 65", [](RecommendationEventFields& f) { f.objectId = QString(65, u'o'); }, false},
        {"blank object id", [](RecommendationEventFields& f) { f.objectId = QStringLiteral("  "); }, false},
        {"event id of 96", [](RecommendationEventFields& f) { f.eventId = QString(96, u'e'); }, true},
        {"event id of 97", [](RecommendationEventFields& f) { f.eventId = QString(97, u'e'); }, false},
        {"blank event id", [](RecommendationEventFields& f) { f.eventId = QStringLiteral(" "); }, false},
        {"negative dwell", [](RecommendationEventFields& f) { f.dwellMs = -1; }, false},
        {"negative media duration", [](RecommendationEventFields& f) { f.mediaDurationMs = -1; }, false},
        {"dwell of 30,000,000", [](RecommendationEventFields& f) { f.dwellMs = 30'000'000; }, true},
        {"NaN visible fraction", [nan](RecommendationEventFields& f) { f.visibleFraction = nan; }, false},
        {"completion above 1", [](RecommendationEventFields& f) { f.completionRatio = 1.01; }, false},
        {"position 5000", [](RecommendationEventFields& f) { f.position = 5'000; }, true},
        {"position 5001", [](RecommendationEventFields& f) { f.position = 5'001; }, false},
        {"position -1", [](RecommendationEventFields& f) { f.position = -1; }, false},
        {"dwell without request id", [](RecommendationEventFields& f) { f.requestId = QStringLiteral(" "); }, false},
        {"hide_author without request id",
         [](RecommendationEventFields& f) {
             f.eventType = QStringLiteral("hide_author");
             f.requestId.clear();
         },
         true},
        {"not_interested without request id",
         [](RecommendationEventFields& f) {
             f.eventType = QStringLiteral("NOT_INTERESTED");
             f.requestId.clear();
         },
         true},
        {"negative first frame is not checked", [](RecommendationEventFields& f) { f.firstFrameMs = -5; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecommendationEventFields fields = dwell();
        row.change(fields);
        EXPECT_EQ(RecommendationClient::validEvent(RecommendationEventPayload(fields)), row.valid);
    }
    RecommendationEventFields zero = dwell();
    zero.dwellMs = 0;
    EXPECT_FALSE(RecommendationEventPayload(zero).toJson().contains(u"dwell_ms"));
}

} // namespace
} // namespace vesk
