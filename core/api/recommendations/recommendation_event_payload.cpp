#include "core/api/recommendations/recommendation_event_payload.h"

#include "core/api/recommendations/recommendation_client.h"
#include "core/api/recommendations/secure_uuid.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kSixHoursMs = 21'600'000;
constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kTenMinutesMs = 600'000;

void putTrimmed(JsonObject& json, const char16_t* key, const QString& value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty()) {
        json.insert(QString::fromUtf16(key), trimmed);
    }
}

void putPositive(JsonObject& json, const char16_t* key, qint64 value, qint64 cap)
{
    if (value > 0) {
        json.insert(QString::fromUtf16(key), std::min(value, cap));
    }
}

void putFraction(JsonObject& json, const char16_t* key, double value)
{
    if (value > 0) {
        json.insert(QString::fromUtf16(key), std::clamp(value, 0.0, 1.0));
    }
}

} // namespace

RecommendationEventPayload::RecommendationEventPayload(RecommendationEventFields fields)
    : m_fields(std::move(fields))
    , m_eventId(m_fields.eventId ? *m_fields.eventId : secureUuidV4())
    , m_sessionId(RecommendationClient::sessionId())
{
}

JsonObject RecommendationEventPayload::toJson() const
{
    const RecommendationEventFields& f = m_fields;
    JsonObject json;
    json.insert(QStringLiteral("event_id"), m_eventId);
    json.insert(QStringLiteral("surface"), f.surface);
    json.insert(QStringLiteral("content_kind"), f.contentKind);
    json.insert(QStringLiteral("object_id"), f.objectId);
    json.insert(QStringLiteral("event_type"), f.eventType);
    putTrimmed(json, u"request_id", f.requestId);
    putTrimmed(json, u"session_id", m_sessionId);
    if (f.position) {
        json.insert(QStringLiteral("position"), *f.position);
    }
    putPositive(json, u"dwell_ms", f.dwellMs, kSixHoursMs);
    putPositive(json, u"visible_ms", f.visibleMs, kSixHoursMs);
    putPositive(json, u"foreground_ms", f.foregroundMs, kSixHoursMs);
    putPositive(json, u"media_duration_ms", f.mediaDurationMs, kDayMs);
    putFraction(json, u"visible_fraction", f.visibleFraction);
    putFraction(json, u"completion_ratio", f.completionRatio);
    putPositive(json, u"first_frame_ms", f.firstFrameMs, kTenMinutesMs);
    putPositive(json, u"rebuffer_ms", f.rebufferMs, kSixHoursMs);
    if (f.playbackError) {
        json.insert(QStringLiteral("playback_error"), true);
    }
    putTrimmed(json, u"candidate_source", f.candidateSource);
    putTrimmed(json, u"app_version", appVersion());
    putTrimmed(json, u"network_class", networkClass());
    putTrimmed(json, u"device_class", deviceClass());
    return json;
}

} // namespace vesk
