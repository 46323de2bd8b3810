#include "native_push_retry_gate.h"

#include "core/util/clock.h"

#include <algorithm>

namespace vesk {

NativePushRetryGate::NativePushRetryGate(const Clock& clock, RandomSource& random, TimerSource& timers)
    : m_clock(clock), m_random(random), m_timers(timers)
{
}

void NativePushRetryGate::pause()
{
    m_active = false;
    m_timer.cancel();
}

void NativePushRetryGate::resume(Action action)
{
    m_active = true;
    recordSuccess();
    if (action) {
        action();
    }
}

void NativePushRetryGate::runWhenAllowed(Action action)
{
    if (!m_active) {
        return;
    }
    if (m_notBefore && m_clock.now() < *m_notBefore) {
        arm(std::move(action));
        return;
    }
    recordSuccess();
    if (action) {
        action();
    }
}

void NativePushRetryGate::arm(Action action)
{
    if (!m_active) {
        return;
    }
    m_timer.cancel();
    if (!m_notBefore) {
        return;
    }
    const qint64 wait = std::max<qint64>(0, m_notBefore->micros() - m_clock.now().micros());
    m_timer = m_timers.schedule(wait, [this, action = std::move(action)]() {
        // Copied first: the action may re-arm this gate and replace the timer.
        const Action run = action;
        m_timer.detach();
        if (!m_active) {
            return;
        }
        m_notBefore.reset();
        if (run) {
            run();
        }
    });
}

void NativePushRetryGate::reset(bool active)
{
    m_active = active;
    recordSuccess();
}

void NativePushRetryGate::recordSuccess()
{
    m_timer.cancel();
    m_notBefore.reset();
    m_failures = 0;
}

} // namespace vesk
