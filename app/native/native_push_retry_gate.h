#pragma once

#include "core/util/async/timer_source.h"
#include "core/util/instant.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace vesk {

class Clock;
class RandomSource;

// Decides when one native registration attempt may run: paused, running at
// once, or waiting for its not-before time. One per registration.
class NativePushRetryGate {
public:
    using Action = std::function<void()>;

    static constexpr qint64 kInitialDelayMicros = 8'000'000;
    static constexpr qint64 kMaximumDelayMicros = 300'000'000;
    static constexpr qint64 kJitterMicros = 1'000'000;

    // All three must outlive the gate.
    NativePushRetryGate(const Clock& clock, RandomSource& random, TimerSource& timers);
    NativePushRetryGate(const NativePushRetryGate&) = delete;
    NativePushRetryGate& operator=(const NativePushRetryGate&) = delete;

    void pause();
    void resume(Action action);
    void runWhenAllowed(Action action);
    void reset(bool active);
    void recordSuccess();

    [[nodiscard]] bool active() const noexcept { return m_active; }
    [[nodiscard]] bool hasTimer() const { return m_timer.isPending(); }
    [[nodiscard]] const std::optional<Instant>& notBefore() const noexcept { return m_notBefore; }
    [[nodiscard]] int failures() const noexcept { return m_failures; }
    // Where a failed registration records its next try (none fails on this
    // system).
    void setNotBefore(std::optional<Instant> notBefore) { m_notBefore = notBefore; }

private:
    void arm(Action action);

    const Clock& m_clock;
    RandomSource& m_random;
    TimerSource& m_timers;
    TimerHandle m_timer;
    std::optional<Instant> m_notBefore;
    int m_failures = 0;
    bool m_active = true;
};

} // namespace vesk
