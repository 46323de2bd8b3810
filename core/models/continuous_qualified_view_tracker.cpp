#include "core/models/continuous_qualified_view_tracker.h"

#include "core/util/clock.h"

#include <limits>

namespace vesk {

ContinuousQualifiedViewTracker::ContinuousQualifiedViewTracker(const Clock& clock, qint64 requiredVisibleMicros)
    : m_clock(&clock), m_requiredMicros(requiredVisibleMicros)
{
}

ContinuousQualifiedViewTracker::ContinuousQualifiedViewTracker()
    : ContinuousQualifiedViewTracker(SystemClock::system())
{
}

bool ContinuousQualifiedViewTracker::update(bool visible, std::optional<Instant> now)
{
    if (m_qualified) {
        return false;
    }
    if (!visible) {
        m_visibleSince.reset();
        return false;
    }
    const Instant moment = now ? *now : m_clock->now();
    if (m_visibleSince && moment >= *m_visibleSince) {
        qint64 elapsed = 0;
        // Instants at the ends of the range would overflow: that is long enough.
        if (__builtin_sub_overflow(moment.micros(), m_visibleSince->micros(), &elapsed)) {
            elapsed = std::numeric_limits<qint64>::max();
        }
        if (elapsed < m_requiredMicros) {
            return false;
        }
        m_qualified = true;
        return true;
    }
    // No run yet, or the clock went back before the run's start.
    m_visibleSince = moment;
    return false;
}

void ContinuousQualifiedViewTracker::reset(ResetOptions options)
{
    m_visibleSince.reset();
    if (options.clearQualification) {
        m_qualified = false;
    }
}

} // namespace vesk
