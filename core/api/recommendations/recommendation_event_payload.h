#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

// What the caller tells about one recommendation event.
struct RecommendationEventFields {
    QString surface{};
    QString contentKind{};
    QString objectId{};
    QString eventType{};
    QString requestId{};
    std::optional<qint64> position{};
    qint64 dwellMs = 0;
    qint64 visibleMs = 0;
    qint64 foregroundMs = 0;
    qint64 mediaDurationMs = 0;
    double visibleFraction = 0;
    double completionRatio = 0;
    qint64 firstFrameMs = 0;
    qint64 rebufferMs = 0;
    bool playbackError = false;
    QString candidateSource{};
    // Absent: a fresh random UUID.
    std::optional<QString> eventId{};
};

// One event as the service learns it: the caller's fields with the run's
// session id and this client's fixed application, network and device values.
class RecommendationEventPayload {
public:
    explicit RecommendationEventPayload(RecommendationEventFields fields);

    [[nodiscard]] const QString& eventId() const noexcept { return m_eventId; }
    [[nodiscard]] const QString& sessionId() const noexcept { return m_sessionId; }
    [[nodiscard]] const RecommendationEventFields& fields() const noexcept { return m_fields; }
    [[nodiscard]] static QString appVersion() { return {}; }
    [[nodiscard]] static QString networkClass() { return QStringLiteral("unknown"); }
    [[nodiscard]] static QString deviceClass() { return QStringLiteral("phone"); }

    // Keys in the service's order; optional values only when they say
    // something, bounded on writing.
    [[nodiscard]] JsonObject toJson() const;

private:
    RecommendationEventFields m_fields;
    QString m_eventId;
    QString m_sessionId;
};

} // namespace vesk
