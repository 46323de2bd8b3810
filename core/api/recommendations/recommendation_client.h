#pragma once

#include "core/api/recommendations/recommendation_event_payload.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class TolvaneApi;

// Reports what the viewer did with recommended items, in batches of at most
// 50 events, and sets or removes recommendation preferences. Every result
// is true or false; nothing here throws to its caller.
class RecommendationClient {
public:
    struct Options {
        // Zero or less: every call posts at once.
        qint64 batchWindowMicros = 0;
        // An account-bound view for the current account, or none.
        std::function<std::shared_ptr<TolvaneApi>()> accountApi{};
    };

    explicit RecommendationClient(std::shared_ptr<TolvaneApi> api);
    RecommendationClient(std::shared_ptr<TolvaneApi> api, Options options);
    // Disposes: what is queued completes with false.
    ~RecommendationClient();

    RecommendationClient(const RecommendationClient&) = delete;
    RecommendationClient& operator=(const RecommendationClient&) = delete;

    [[nodiscard]] QCoro::Task<bool> sendEvent(RecommendationEventPayload event);
    // True when the batch that carried them was accepted.
    [[nodiscard]] QCoro::Task<bool> sendEvents(QList<RecommendationEventPayload> events);
    // Sends what is queued now; one flush at a time.
    [[nodiscard]] QCoro::Task<void> flush();
    void discardPending();
    void dispose();

    [[nodiscard]] QCoro::Task<bool> setPreference(QString surface, QString targetId, QString targetKind,
                                                  QString value = QStringLiteral("hide"));
    [[nodiscard]] QCoro::Task<bool> removePreference(QString surface, QString targetId, QString targetKind);

    [[nodiscard]] static bool validEvent(const RecommendationEventPayload& event);
    // One random UUID for the life of the process.
    [[nodiscard]] static const QString& sessionId();

    [[nodiscard]] int queuedEvents() const noexcept;
    [[nodiscard]] bool isDisposed() const noexcept;

    static constexpr int kMaxBatch = 50;
    static constexpr int kMaxQueued = 200;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vesk
