#include "shared/chrome/route_swipe_back_recognizer.h"

namespace vesk {

bool RouteSwipeBackRecognizer::accepts(double localX, double width) const
{
    return localX <= width / 2;
}

bool RouteSwipeBackRecognizer::start(double localX, double width)
{
    m_distance = 0;
    m_tracking = accepts(localX, width);
    Q_EMIT distanceChanged();
    return m_tracking;
}

void RouteSwipeBackRecognizer::update(double deltaX)
{
    if (m_tracking) {
        m_distance += deltaX;
        Q_EMIT distanceChanged();
    }
}

bool RouteSwipeBackRecognizer::end(double velocityX)
{
    if (!m_tracking) {
        return false;
    }
    const bool counted =
        m_distance >= kDistance || (m_distance > kFlingDistance && velocityX >= kFlingVelocity);
    m_distance = 0;
    m_tracking = false;
    Q_EMIT distanceChanged();
    if (counted) {
        Q_EMIT swiped();
    }
    return counted;
}

void RouteSwipeBackRecognizer::cancel()
{
    m_distance = 0;
    m_tracking = false;
    Q_EMIT distanceChanged();
}

} // namespace vesk
