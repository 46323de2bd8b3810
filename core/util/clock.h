#pragma once

#include "core/util/instant.h"

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace vesk {

// Wall and monotonic time, injected so tests can freeze and move it.
class Clock {
public:
    virtual ~Clock();

    // Wall-clock time; may jump when the system clock is set.
    [[nodiscard]] virtual Instant now() const = 0;
    // Microseconds from an arbitrary origin that never go backwards; use it
    // for deadlines and durations.
    [[nodiscard]] virtual qint64 monotonicMicros() const = 0;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] Instant now() const override;
    [[nodiscard]] qint64 monotonicMicros() const override;

    // A stateless process-wide instance.
    [[nodiscard]] static Clock& system();
};

// A clock that moves only when told to. Listeners run after every change
// (a fake timer source fires its due timers from there); a listener may
// change the clock again or remove listeners.
class FakeClock final : public Clock {
public:
    using ListenerId = quint64;

    explicit FakeClock(Instant start = Instant(), qint64 monotonicStart = 0);
    ~FakeClock() override;

    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    [[nodiscard]] Instant now() const override;
    [[nodiscard]] qint64 monotonicMicros() const override;

    // Sets the wall clock only; it may move either way.
    void setNow(Instant now);
    // Moves wall and monotonic time forward; throws ArgumentError when
    // micros is negative.
    void advance(qint64 micros);
    // Throws ArgumentError when the value lies before the current one.
    void setMonotonic(qint64 micros);

    ListenerId addAdvanceListener(std::function<void()> listener);
    void removeAdvanceListener(ListenerId id);

private:
    void notify();

    std::atomic<qint64> m_wall;
    std::atomic<qint64> m_monotonic;
    std::vector<std::pair<ListenerId, std::shared_ptr<std::function<void()>>>> m_listeners;
    ListenerId m_nextListenerId = 1;
};

// Strictly increasing microseconds for identifiers built from time: the
// clock's wall time, or one more than the last value when the clock has not
// moved past it. Safe to call from several threads.
class IncreasingMicros {
public:
    explicit IncreasingMicros(const Clock& clock) noexcept : m_clock(clock) {}

    [[nodiscard]] qint64 next();

private:
    const Clock& m_clock;
    std::atomic<qint64> m_last{std::numeric_limits<qint64>::min()};
};

} // namespace vesk
