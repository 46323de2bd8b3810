#pragma once

#include "core/util/async/timer_source.h"

#include <memory>
#include <optional>

namespace vesk {

class FakeClock;

// Timers on a FakeClock's monotonic time, for deterministic tests: whenever
// the clock changes, every callback whose deadline has come runs, earliest
// deadline first and, for equal deadlines, in scheduling order. Callbacks
// that a callback schedules run in the same pass when they are already due.
// An exception from a callback propagates to whoever moved the clock. The
// clock must outlive the source.
class FakeTimerSource final : public TimerSource {
public:
    explicit FakeTimerSource(FakeClock& clock);
    ~FakeTimerSource() override;

    [[nodiscard]] TimerHandle schedule(qint64 micros, std::function<void()> callback) override;

    // Runs what is due without moving the clock (zero delays, for example).
    void fireDue();

    [[nodiscard]] int pendingCount() const;
    // Monotonic deadline of the earliest pending callback.
    [[nodiscard]] std::optional<qint64> nextDeadline() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    quint64 m_listenerId = 0;
};

} // namespace vesk
