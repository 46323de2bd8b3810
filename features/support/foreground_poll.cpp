#include "features/support/foreground_poll.h"

#include "shared/lifecycle/lifecycle_service.h"

namespace vesk {

ForegroundPoll::~ForegroundPoll()
{
    QObject::disconnect(m_connection);
}

void ForegroundPoll::start(QObject* owner, TimerSource& timers, LifecycleService* lifecycle, qint64 intervalMicros,
                           std::function<void()> tick, std::function<void()> resumed)
{
    m_owner = owner;
    m_timers = &timers;
    m_lifecycle = lifecycle;
    m_interval = intervalMicros;
    m_tick = std::move(tick);
    m_resumed = std::move(resumed);
    if (lifecycle) {
        m_foreground = lifecycle->inForeground();
        m_connection = QObject::connect(lifecycle, &LifecycleService::stateChanged, owner, [this] { lifecycleChanged(); });
    }
    schedule();
}

void ForegroundPoll::schedule()
{
    m_timer = m_timers->schedule(m_interval, [this] {
        // The handle cancels this callback when the poll goes, so `this` lives here.
        if (m_owner && m_foreground) {
            m_tick();
        }
        if (m_owner) {
            schedule();
        }
    });
}

void ForegroundPoll::lifecycleChanged()
{
    const bool resumed = m_lifecycle && m_lifecycle->inForeground();
    const bool cameBack = resumed && !m_foreground;
    m_foreground = resumed;
    if (cameBack && m_owner) {
        m_resumed();
    }
}

} // namespace vesk
