#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace vesk {

// A pinch of exactly two touch points. It starts when the second finger
// lands (start distance at least 1) and reports the midpoint of the first
// two tracked points and their distance over the start distance; with
// fewer than two it is inactive and lets one-finger taps and drags pass to
// the handlers beneath. Mouse and pen pointers are never tracked; while
// disabled no new pointer is, but a pinch under way goes on.
class TwoFingerZoomRecognizer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    using QObject::QObject;

    // touch: the pointer is a finger on a touch screen.
    Q_INVOKABLE void pointerDown(int id, QPointF position, bool touch);
    Q_INVOKABLE void pointerMove(int id, QPointF position);
    // Lifted, cancelled or rejected: forgotten alike.
    Q_INVOKABLE void pointerUp(int id);
    // Forgets every pointer: for when the view above took their releases.
    Q_INVOKABLE void reset();

    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] double startDistance() const { return m_startDistance; }
    [[nodiscard]] int trackedCount() const { return int(m_points.size()); }
    [[nodiscard]] QList<int> trackedIds() const;

Q_SIGNALS:
    void started(QPointF focalPoint);
    void updated(QPointF focalPoint, double scale);
    void enabledChanged();
    void activeChanged();

private:
    void setActive(bool active);
    [[nodiscard]] QPointF midpoint() const;
    [[nodiscard]] double distance() const;

    QList<std::pair<int, QPointF>> m_points;
    double m_startDistance = 1;
    bool m_enabled = true;
    bool m_active = false;
};

} // namespace vesk
