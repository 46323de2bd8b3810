#include "shared/media_zoom/two_finger_zoom_recognizer.h"

#include <QLineF>

#include <algorithm>

namespace vesk {

void TwoFingerZoomRecognizer::pointerDown(int id, QPointF position, bool touch)
{
    if (!touch || !m_enabled) {
        return;
    }
    for (const auto& point : std::as_const(m_points)) {
        if (point.first == id) {
            return;
        }
    }
    m_points.append({id, position});
    if (m_points.size() == 2) {
        m_startDistance = std::max(1.0, distance());
        setActive(true);
        Q_EMIT started(midpoint());
    }
}

void TwoFingerZoomRecognizer::pointerMove(int id, QPointF position)
{
    bool tracked = false;
    for (auto& point : m_points) {
        if (point.first == id) {
            point.second = position;
            tracked = true;
        }
    }
    if (tracked && m_active && m_points.size() >= 2) {
        Q_EMIT updated(midpoint(), distance() / m_startDistance);
    }
}

void TwoFingerZoomRecognizer::pointerUp(int id)
{
    m_points.removeIf([id](const std::pair<int, QPointF>& point) { return point.first == id; });
    if (m_points.size() < 2) {
        setActive(false);
    }
    if (m_points.isEmpty()) {
        m_startDistance = 1;
    }
}

void TwoFingerZoomRecognizer::reset()
{
    m_points.clear();
    m_startDistance = 1;
    setActive(false);
}

QList<int> TwoFingerZoomRecognizer::trackedIds() const
{
    QList<int> ids;
    ids.reserve(m_points.size());
    for (const auto& point : m_points) {
        ids.append(point.first);
    }
    return ids;
}

void TwoFingerZoomRecognizer::setEnabled(bool enabled)
{
    if (m_enabled == enabled) {
        return;
    }
    // Only new pointers are refused: a pinch under way goes on.
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

void TwoFingerZoomRecognizer::setActive(bool active)
{
    if (m_active != active) {
        m_active = active;
        Q_EMIT activeChanged();
    }
}

QPointF TwoFingerZoomRecognizer::midpoint() const
{
    return (m_points.at(0).second + m_points.at(1).second) / 2;
}

double TwoFingerZoomRecognizer::distance() const
{
    return QLineF(m_points.at(0).second, m_points.at(1).second).length();
}

} // namespace vesk
