#include "shared/chrome/pull_down_dismiss_recognizer.h"

#include <cmath>

namespace vesk {

void PullDownDismissRecognizer::updateScroll(double position, double minExtent, double maxExtent, bool reversed)
{
    const bool atTop = reversed ? position >= maxExtent - 1 : position <= minExtent + 1;
    if (atTop != m_atTop) {
        m_atTop = atTop;
        Q_EMIT atTopChanged();
    }
}

void PullDownDismissRecognizer::pointerDown(int id, QPointF position)
{
    if (!m_tracked && m_atTop && m_enabled) {
        m_tracked = id;
        m_start = position;
        m_last = position;
        return;
    }
    m_start.reset();
}

void PullDownDismissRecognizer::pointerMove(int id, QPointF position)
{
    if (m_tracked == id) {
        m_last = position;
    }
}

void PullDownDismissRecognizer::pointerUp(int id, QPointF position)
{
    if (m_tracked != id) {
        return;
    }
    const QPointF end = m_last.value_or(position);
    const QPointF offset = m_start ? end - *m_start : QPointF();
    m_tracked.reset();
    m_start.reset();
    m_last.reset();
    if (offset.y() > kMinimumPull && std::abs(offset.x()) < kMaximumSlant * offset.y()) {
        Q_EMIT dismissRequested();
    }
}

void PullDownDismissRecognizer::pointerCancel(int)
{
    m_tracked.reset();
    m_start.reset();
    m_last.reset();
}

void PullDownDismissRecognizer::setEnabled(bool enabled)
{
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Q_EMIT enabledChanged();
    }
}

} // namespace vesk
