#include "core/state/content/recommendation_events.h"

#include "core/api/recommendations/recommendation_client.h"
#include "core/state/content/content_part.h"
#include "core/state/host/state_host.h"

namespace vesk {

namespace {

QCoro::Task<bool> refusedEvent()
{
    co_return false;
}

} // namespace

QString recommendationSurface(const QString& value, const QString& fallback)
{
    const QString surface = value.trimmed().toLower();
    if (surface == u"home" || surface == u"catalog" || surface == u"shorts") {
        return surface;
    }
    return fallback;
}

QCoro::Task<bool> ContentPart::recordRecommendationEvent(QString contentKind, QString eventType, QString objectId,
                                                         QString requestId, QString surface,
                                                         RecommendationEventExtras extras)
{
    if (!m_host.isAuthenticated() || objectId.trimmed().isEmpty() || objectId.startsWith(u"local-")
        || !m_recommendationClient) {
        return refusedEvent();
    }
    RecommendationEventFields fields;
    fields.surface = std::move(surface);
    fields.contentKind = std::move(contentKind);
    fields.objectId = std::move(objectId);
    fields.eventType = std::move(eventType);
    fields.requestId = std::move(requestId);
    fields.position = extras.position;
    fields.dwellMs = extras.dwellMs;
    fields.visibleMs = extras.visibleMs;
    fields.foregroundMs = extras.foregroundMs;
    fields.mediaDurationMs = extras.mediaDurationMs;
    fields.visibleFraction = extras.visibleFraction;
    fields.completionRatio = extras.completionRatio;
    fields.firstFrameMs = extras.firstFrameMs;
    fields.rebufferMs = extras.rebufferMs;
    fields.playbackError = extras.playbackError;
    fields.candidateSource = std::move(extras.candidateSource);
    return m_recommendationClient().sendEvent(RecommendationEventPayload(std::move(fields)));
}

QCoro::Task<bool> ContentPart::recordRecommendationExposure(QString candidateSource, QString contentKind,
                                                            QString objectId, std::optional<qint64> position,
                                                            QString requestId, QString surface, qint64 visibleMs,
                                                            RecommendationExposureExtras extras)
{
    if (!m_host.isAuthenticated() || objectId.trimmed().isEmpty() || objectId.startsWith(u"local-")
        || !m_recommendationClient) {
        return refusedEvent();
    }
    RecommendationEventFields view;
    view.surface = std::move(surface);
    view.contentKind = std::move(contentKind);
    view.objectId = std::move(objectId);
    view.eventType = QStringLiteral("view");
    view.requestId = requestId;
    view.position = position;
    view.dwellMs = visibleMs;
    view.foregroundMs = visibleMs;
    view.visibleMs = visibleMs;
    view.visibleFraction = 1.0;
    view.mediaDurationMs = extras.mediaDurationMs;
    view.completionRatio = extras.completionRatio;
    view.firstFrameMs = extras.firstFrameMs;
    view.rebufferMs = extras.rebufferMs;
    view.candidateSource = std::move(candidateSource);
    QList<RecommendationEventPayload> events{RecommendationEventPayload(view)};
    if (!requestId.trimmed().isEmpty()) {
        RecommendationEventFields impression = view;
        impression.eventType = QStringLiteral("impression");
        impression.dwellMs = 0;
        impression.completionRatio = 0;
        events.append(RecommendationEventPayload(std::move(impression)));
    }
    return m_recommendationClient().sendEvents(std::move(events));
}

} // namespace vesk
