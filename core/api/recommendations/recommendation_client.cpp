#include "core/api/recommendations/recommendation_client.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/recommendations/secure_uuid.h"
#include "core/api/tolvane_api.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/shared_task.h"
#include "core/util/async/timer_source.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>

namespace vesk {

namespace {

const QSet<QString>& eventSurfaces()
{
    static const QSet<QString> values{QStringLiteral("home"), QStringLiteral("catalog"), QStringLiteral("shorts")};
    return values;
}

const QSet<QString>& contentKinds()
{
    static const QSet<QString> values{QStringLiteral("post"), QStringLiteral("short"), QStringLiteral("vesk"),
                                      QStringLiteral("user"), QStringLiteral("collection")};
    return values;
}

const QSet<QString>& contentEvents()
{
    static const QSet<QString> values{QStringLiteral("impression"), QStringLiteral("open"), QStringLiteral("view"),
                                      QStringLiteral("dwell"), QStringLiteral("complete"), QStringLiteral("skip")};
    return values;
}

const QSet<QString>& targetKinds()
{
    static const QSet<QString> values{QStringLiteral("topic"), QStringLiteral("category"), QStringLiteral("creator"),
                                      QStringLiteral("vesk"), QStringLiteral("post"), QStringLiteral("short")};
    return values;
}

bool inUnit(double value)
{
    return !std::isnan(value) && value >= 0 && value <= 1;
}

const QString kEventsPath = QStringLiteral("/social/recommendations/events/");
const QString kPreferencesPath = QStringLiteral("/social/recommendations/preferences/");

struct AuthIdentity {
    std::optional<QString> token;
    std::optional<QString> sessionId;
    QString scheme;
    friend bool operator==(const AuthIdentity&, const AuthIdentity&) = default;
};

AuthIdentity identityOf(const TolvaneApi& api)
{
    return {api.token(), api.sessionId(), api.authScheme()};
}

struct PendingRecommendationEvents {
    QList<RecommendationEventPayload> events;
    std::shared_ptr<TolvaneApi> api;
    OneShot<bool> result;
};

QCoro::Task<bool> postEvents(std::shared_ptr<TolvaneApi> api, QList<RecommendationEventPayload> events)
{
    JsonArray list;
    for (const RecommendationEventPayload& event : events) {
        list.append(event.toJson());
    }
    JsonObject body;
    body.insert(QStringLiteral("events"), std::move(list));
    try {
        QCoro::Task<JsonObject> request = api->postJson(kEventsPath, std::move(body));
        (void)co_await std::move(request);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> sendRequest(QCoro::Task<JsonObject> request)
{
    try {
        (void)co_await std::move(request);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> refused()
{
    co_return false;
}

} // namespace

struct RecommendationClient::State {
    std::shared_ptr<TolvaneApi> api;
    qint64 batchWindowMicros = 0;
    std::function<std::shared_ptr<TolvaneApi>()> accountApi;
    std::deque<PendingRecommendationEvents> queue;
    int queued = 0;
    std::optional<AuthIdentity> lastIdentity;
    TimerHandle batchTimer;
    SharedTask<void> running;
    bool disposed = false;

    void discardPending()
    {
        batchTimer.cancel();
        std::deque<PendingRecommendationEvents> dropped = std::move(queue);
        queue.clear();
        queued = 0;
        lastIdentity.reset();
        for (PendingRecommendationEvents& entry : dropped) {
            entry.result.complete(false);
        }
    }
};

namespace {

QCoro::Task<void> flushPasses(std::shared_ptr<RecommendationClient::State> state)
{
    // On the event loop's next turn, so calls made in this turn join it.
    co_await state->api->timers().sleep(0);
    while (!state->disposed && !state->queue.empty()) {
        QList<PendingRecommendationEvents> taken;
        int count = 0;
        while (!state->queue.empty()) {
            const int size = int(state->queue.front().events.size());
            if (!taken.isEmpty() && count + size > RecommendationClient::kMaxBatch) {
                break;
            }
            count += size;
            taken.append(std::move(state->queue.front()));
            state->queue.pop_front();
        }
        state->queued -= count;
        QList<RecommendationEventPayload> events;
        for (const PendingRecommendationEvents& entry : taken) {
            events.append(entry.events);
        }
        const bool accepted = co_await postEvents(taken.first().api, std::move(events));
        for (PendingRecommendationEvents& entry : taken) {
            entry.result.complete(accepted);
        }
    }
}

QCoro::Task<void> flushState(std::shared_ptr<RecommendationClient::State> state)
{
    state->batchTimer.cancel();
    std::shared_ptr<RecommendationClient::State> body = state;
    return state->running.run([body] { return flushPasses(body); });
}

QCoro::Task<bool> enqueue(std::shared_ptr<RecommendationClient::State> state, QList<RecommendationEventPayload> events)
{
    const AuthIdentity identity = identityOf(*state->api);
    if (state->lastIdentity && *state->lastIdentity != identity) {
        state->discardPending();
    }
    state->lastIdentity = identity;
    if (state->queued + events.size() > RecommendationClient::kMaxQueued) {
        return refused();
    }
    std::shared_ptr<TolvaneApi> api = state->accountApi ? state->accountApi() : nullptr;
    if (!api) {
        std::weak_ptr<RecommendationClient::State> weak = state;
        api = state->api->boundToAccount([weak, identity] {
            const auto live = weak.lock();
            return live && !live->disposed && identityOf(*live->api) == identity;
        });
    }
    PendingRecommendationEvents entry{std::move(events), std::move(api), OneShot<bool>()};
    const OneShot<bool> result = entry.result;
    state->queued += int(entry.events.size());
    state->queue.push_back(std::move(entry));
    if (state->queued >= RecommendationClient::kMaxBatch) {
        // Runs on its own; the callers wait on their own results.
        [[maybe_unused]] QCoro::Task<void> flushing = flushState(state);
    } else if (!state->batchTimer.isPending()) {
        std::weak_ptr<RecommendationClient::State> weak = state;
        state->batchTimer = state->api->timers().schedule(state->batchWindowMicros, [weak] {
            if (const auto live = weak.lock()) {
                [[maybe_unused]] QCoro::Task<void> flushing = flushState(live);
            }
        });
    }
    return result.wait();
}

} // namespace

RecommendationClient::RecommendationClient(std::shared_ptr<TolvaneApi> api)
    : RecommendationClient(std::move(api), Options{})
{
}

RecommendationClient::RecommendationClient(std::shared_ptr<TolvaneApi> api, Options options)
    : m_state(std::make_shared<State>())
{
    m_state->api = std::move(api);
    m_state->batchWindowMicros = options.batchWindowMicros;
    m_state->accountApi = std::move(options.accountApi);
}

RecommendationClient::~RecommendationClient()
{
    dispose();
}

const QString& RecommendationClient::sessionId()
{
    static const QString id = secureUuidV4();
    return id;
}

bool RecommendationClient::validEvent(const RecommendationEventPayload& event)
{
    const RecommendationEventFields& f = event.fields();
    const QString eventType = f.eventType.trimmed().toLower();
    const QString objectId = f.objectId.trimmed();
    return eventSurfaces().contains(f.surface.trimmed().toLower())
        && contentKinds().contains(f.contentKind.trimmed().toLower())
        && (contentEvents().contains(eventType) || eventType == u"not_interested" || eventType == u"hide_author")
        && !objectId.isEmpty() && objectId.size() <= 64 && !event.eventId().trimmed().isEmpty()
        && event.eventId().size() <= 96 && f.dwellMs >= 0 && f.visibleMs >= 0 && f.foregroundMs >= 0
        && f.mediaDurationMs >= 0 && inUnit(f.visibleFraction) && inUnit(f.completionRatio)
        && (!f.position || (*f.position >= 0 && *f.position <= 5'000))
        && (!contentEvents().contains(eventType) || !f.requestId.trimmed().isEmpty());
}

QCoro::Task<bool> RecommendationClient::sendEvent(RecommendationEventPayload event)
{
    return sendEvents({std::move(event)});
}

QCoro::Task<bool> RecommendationClient::sendEvents(QList<RecommendationEventPayload> events)
{
    if (m_state->disposed || events.isEmpty() || events.size() > kMaxBatch
        || !std::all_of(events.cbegin(), events.cend(), &RecommendationClient::validEvent)) {
        return refused();
    }
    if (m_state->batchWindowMicros <= 0) {
        return postEvents(m_state->api, std::move(events));
    }
    return enqueue(m_state, std::move(events));
}

QCoro::Task<void> RecommendationClient::flush()
{
    return flushState(m_state);
}

void RecommendationClient::discardPending()
{
    m_state->discardPending();
}

void RecommendationClient::dispose()
{
    m_state->disposed = true;
    m_state->discardPending();
}

QCoro::Task<bool> RecommendationClient::setPreference(QString surface, QString targetId, QString targetKind,
                                                      QString value)
{
    surface = surface.trimmed().toLower();
    targetKind = targetKind.trimmed().toLower();
    value = value.trimmed().toLower();
    targetId = targetId.trimmed();
    const bool valid = (surface == u"all" || eventSurfaces().contains(surface)) && targetKinds().contains(targetKind)
        && (value == u"more" || value == u"less" || value == u"hide") && !targetId.isEmpty() && targetId.size() <= 128;
    if (!valid) {
        return refused();
    }
    JsonObject body{{QStringLiteral("surface"), surface},
                    {QStringLiteral("target_kind"), targetKind},
                    {QStringLiteral("target_id"), targetId},
                    {QStringLiteral("value"), value}};
    return sendRequest(m_state->api->postJson(kPreferencesPath, std::move(body)));
}

QCoro::Task<bool> RecommendationClient::removePreference(QString surface, QString targetId, QString targetKind)
{
    surface = surface.trimmed().toLower();
    targetKind = targetKind.trimmed().toLower();
    targetId = targetId.trimmed();
    const bool valid = (surface == u"all" || eventSurfaces().contains(surface)) && targetKinds().contains(targetKind)
        && !targetId.isEmpty() && targetId.size() <= 128;
    if (!valid) {
        return refused();
    }
    JsonObject body{{QStringLiteral("surface"), surface},
                    {QStringLiteral("target_kind"), targetKind},
                    {QStringLiteral("target_id"), targetId}};
    return sendRequest(m_state->api->deleteJson(kPreferencesPath, std::move(body)));
}

int RecommendationClient::queuedEvents() const noexcept
{
    return m_state->queued;
}

bool RecommendationClient::isDisposed() const noexcept
{
    return m_state->disposed;
}

} // namespace vesk
