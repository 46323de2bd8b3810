#include "core/api/realtime/realtime_refresh_scheduler.h"

#include "core/util/async/qt_timer_source.h"

namespace vesk {

struct RealtimeRefreshScheduler::State : std::enable_shared_from_this<State> {
    Refresh refresh;
    qint64 debounceMicros = 0;
    qint64 gapMicros = 0;
    std::shared_ptr<TimerSource> timers;
    TimerHandle timer;
    bool inboxPending = false;
    bool pulsePending = false;
    bool running = false;
    quint64 generation = 0;

    void startTimer(qint64 micros)
    {
        std::weak_ptr<State> weak = weak_from_this();
        timer = timers->schedule(micros, [weak] {
            if (const auto self = weak.lock()) {
                self->start();
            }
        });
    }

    void start();
};

namespace {

QCoro::Task<void> runRefresh(std::weak_ptr<RealtimeRefreshScheduler::State> weak, RealtimeRefreshScheduler::Refresh refresh,
                             bool inbox, bool pulse, quint64 generation)
{
    try {
        QCoro::Task<void> run = refresh(inbox, pulse);
        co_await std::move(run);
    } catch (...) {
        // A failed refresh is not the scheduler's concern; the gap still follows.
    }
    const auto self = weak.lock();
    if (!self || self->generation != generation) {
        co_return;
    }
    self->running = false;
    self->startTimer(self->gapMicros);
}

} // namespace

void RealtimeRefreshScheduler::State::start()
{
    timer = TimerHandle();
    if (!inboxPending && !pulsePending) {
        return;
    }
    const bool inbox = std::exchange(inboxPending, false);
    const bool pulse = std::exchange(pulsePending, false);
    running = true;
    // Not awaited here: the run reports back through the state it watches.
    [[maybe_unused]] QCoro::Task<void> run = runRefresh(weak_from_this(), refresh, inbox, pulse, generation);
}

RealtimeRefreshScheduler::RealtimeRefreshScheduler(Options options) : m_state(std::make_shared<State>())
{
    m_state->refresh = std::move(options.refresh);
    m_state->debounceMicros = options.debounceMicros;
    m_state->gapMicros = options.gapMicros;
    m_state->timers = options.timers ? std::move(options.timers) : std::make_shared<QtTimerSource>();
}

RealtimeRefreshScheduler::~RealtimeRefreshScheduler()
{
    cancel();
}

void RealtimeRefreshScheduler::enqueue(bool pulse, bool inbox)
{
    State& s = *m_state;
    s.inboxPending = s.inboxPending || inbox;
    s.pulsePending = s.pulsePending || pulse;
    if ((s.inboxPending || s.pulsePending) && !s.running && !s.timer.isPending()) {
        s.startTimer(s.debounceMicros);
    }
}

void RealtimeRefreshScheduler::cancel()
{
    State& s = *m_state;
    ++s.generation;
    s.timer.cancel();
    s.timer = TimerHandle();
    s.inboxPending = false;
    s.pulsePending = false;
    s.running = false;
}

bool RealtimeRefreshScheduler::isRunning() const
{
    return m_state->running;
}

bool RealtimeRefreshScheduler::hasPendingTimer() const
{
    return m_state->timer.isPending();
}

bool RealtimeRefreshScheduler::inboxPending() const
{
    return m_state->inboxPending;
}

bool RealtimeRefreshScheduler::pulsePending() const
{
    return m_state->pulsePending;
}

} // namespace vesk
