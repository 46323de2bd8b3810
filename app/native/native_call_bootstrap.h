#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class BinaryMessenger;
class Clock;
class TimerSource;
class TolvaneApi;

// The native side's keys for calls answered before a full sign-in, and the
// service's claim for them.
class NativeCallBootstrap {
public:
    NativeCallBootstrap() = default;
    NativeCallBootstrap(const NativeCallBootstrap&) = delete;
    NativeCallBootstrap& operator=(const NativeCallBootstrap&) = delete;
    virtual ~NativeCallBootstrap();

    // The service's claim reply, or none when the native side has no claim.
    // The caller keeps the bootstrap alive until the claim ends.
    [[nodiscard]] virtual QCoro::Task<std::optional<JsonObject>> claim(QString action, QString callId,
                                                                       std::shared_ptr<TolvaneApi> api) = 0;
    // Channel failures reach the caller.
    [[nodiscard]] virtual QCoro::Task<void> forget(QString callId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clear() = 0;
};

// Over "tolvane/call_bootstrap": the native claim is kept for a while (a
// retried intent reuses it) and posted to the service; a claim for anything
// but a decline must come back with the call's scope.
class ChannelNativeCallBootstrap final : public NativeCallBootstrap {
public:
    static constexpr int kMaximumPendingClaims = 4;
    static constexpr qint64 kPendingClaimMaxAgeSeconds = 119;
    static constexpr int kClaimAttempts = 3;

    // Clock and timers must outlive the bootstrap.
    ChannelNativeCallBootstrap(BinaryMessenger* messenger, const Clock& clock, TimerSource& timers)
        : m_messenger(messenger), m_clock(clock), m_timers(timers)
    {
    }

    [[nodiscard]] QCoro::Task<std::optional<JsonObject>> claim(QString action, QString callId,
                                                               std::shared_ptr<TolvaneApi> api) override;
    [[nodiscard]] QCoro::Task<void> forget(QString callId) override;
    [[nodiscard]] QCoro::Task<void> clear() override;

    [[nodiscard]] int pendingClaimCount() const { return int(m_pending.size()); }

private:
    struct PendingClaim {
        QString key;
        JsonObject body;
        Instant createdAt;
    };

    [[nodiscard]] QCoro::Task<JsonObject> postClaim(QString action, QString callId, JsonObject body,
                                                    std::shared_ptr<TolvaneApi> api);

    BinaryMessenger* m_messenger;
    const Clock& m_clock;
    TimerSource& m_timers;
    QList<PendingClaim> m_pending;
};

// A channel value as JSON (maps, lists, texts, numbers, bools; null otherwise).
[[nodiscard]] JsonValue jsonFromChannelValue(const QVariant& value);

} // namespace vesk
