#include "shared/media_viewer/swipe_down_dismiss_recognizer.h"

#include "core/util/clock.h"

#include <algorithm>
#include <cmath>

namespace vesk {

SwipeDownDismissRecognizer::SwipeDownDismissRecognizer(QObject* parent)
    : QObject(parent)
    , m_clock(&SystemClock::system())
{
}

void SwipeDownDismissRecognizer::setClock(const Clock* clock)
{
    m_clock = clock ? clock : &SystemClock::system();
}

void SwipeDownDismissRecognizer::pointerDown(int id, QPointF position)
{
    m_down.insert(id);
    if (!m_enabled || m_dismissed) {
        return;
    }
    if (m_down.size() == 1) {
        m_start = position;
        m_startMicros = m_clock->monotonicMicros();
        m_vertical = false;
    } else {
        reset();
    }
}

void SwipeDownDismissRecognizer::pointerMove(int id, QPointF position)
{
    if (!m_enabled || m_dismissed || !m_start || m_down.size() != 1 || !m_down.contains(id)) {
        return;
    }
    const QPointF d = position - *m_start;
    if (!m_vertical) {
        if (d.y() < kRecognitionDistance || d.y() < kVerticalDominance * std::abs(d.x())) {
            return;
        }
        m_vertical = true;
    }
    if (d.y() < 0) {
        return;
    }
    if (std::abs(d.y() - m_offset) >= kOffsetStep) {
        setOffset(d.y(), false);
    }
}

void SwipeDownDismissRecognizer::pointerUp(int id, QPointF)
{
    pointerGone(id, true);
}

void SwipeDownDismissRecognizer::pointerCancel(int id)
{
    pointerGone(id, false);
}

void SwipeDownDismissRecognizer::pointerGone(int id, bool lifted)
{
    if (!m_down.remove(id) || !m_down.isEmpty() || m_dismissed) {
        return;
    }
    double speed = 0;
    if (m_start) {
        const qint64 elapsedMillis = (m_clock->monotonicMicros() - m_startMicros) / 1000;
        if (elapsedMillis >= 1) {
            speed = m_offset / double(elapsedMillis) * 1000;
        }
    }
    const bool farEnough = m_offset >= m_dismissDistance;
    const bool quickEnough = m_offset >= kFlingDistance && speed >= kFlingSpeed;
    if (m_enabled && lifted && m_vertical && (farEnough || quickEnough)) {
        m_dismissed = true;
        Q_EMIT dismissedChanged();
        Q_EMIT dismissRequested();
        return;
    }
    reset();
}

void SwipeDownDismissRecognizer::reset()
{
    m_start.reset();
    m_startMicros = 0;
    m_vertical = false;
    if (m_offset != 0) {
        setOffset(0, true);
    }
}

void SwipeDownDismissRecognizer::setOffset(double offset, bool settling)
{
    // The view reads settling when the offset changes, so it goes first.
    if (m_settling != settling) {
        m_settling = settling;
        Q_EMIT settlingChanged();
    }
    m_offset = offset;
    Q_EMIT offsetChanged();
}

double SwipeDownDismissRecognizer::opacity() const
{
    return 1 - std::min(m_offset / kFadeDistance, kMaximumFade);
}

void SwipeDownDismissRecognizer::setEnabled(bool enabled)
{
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Q_EMIT enabledChanged();
    }
}

void SwipeDownDismissRecognizer::setDismissDistance(double distance)
{
    if (m_dismissDistance != distance) {
        m_dismissDistance = distance;
        Q_EMIT dismissDistanceChanged();
    }
}

} // namespace vesk
