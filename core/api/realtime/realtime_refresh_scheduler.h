#pragma once

#include "core/util/async/timer_source.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

// Turns bursts of realtime events into few refreshes: the first request
// waits the debounce delay, one refresh runs at a time with every request
// gathered so far, and a gap follows each run before the next may start.
class RealtimeRefreshScheduler {
public:
    using Refresh = std::function<QCoro::Task<void>(bool inbox, bool pulse)>;

    struct Options {
        Refresh refresh;
        qint64 debounceMicros = 80'000;
        qint64 gapMicros = 1'000'000;
        std::shared_ptr<TimerSource> timers; // Qt's when empty
    };

    explicit RealtimeRefreshScheduler(Options options);
    // Pending work is dropped; a run in progress finishes on its own.
    ~RealtimeRefreshScheduler();
    RealtimeRefreshScheduler(const RealtimeRefreshScheduler&) = delete;
    RealtimeRefreshScheduler& operator=(const RealtimeRefreshScheduler&) = delete;

    // A false argument asks for nothing.
    void enqueue(bool pulse, bool inbox = false);
    // Drops everything pending; a run in progress is invalidated.
    void cancel();

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] bool hasPendingTimer() const;
    [[nodiscard]] bool inboxPending() const;
    [[nodiscard]] bool pulsePending() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vesk
