#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// Pops a pushed page on a horizontal swipe that starts in its left half:
// 64 px, or more than 16 px at 520 px/s or faster.
class RouteSwipeBackRecognizer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double distance READ distance NOTIFY distanceChanged)
    Q_PROPERTY(bool tracking READ tracking NOTIFY distanceChanged)

public:
    static constexpr double kDistance = 64;
    static constexpr double kFlingDistance = 16;
    static constexpr double kFlingVelocity = 520;

    using QObject::QObject;

    // Whether a drag that starts at localX in a region this wide is taken.
    Q_INVOKABLE bool accepts(double localX, double width) const;
    // A drag taken by accepts(): start, updates, end with its velocity.
    Q_INVOKABLE bool start(double localX, double width);
    Q_INVOKABLE void update(double deltaX);
    // Whether the swipe counts (then swiped is emitted).
    Q_INVOKABLE bool end(double velocityX);
    Q_INVOKABLE void cancel();

    [[nodiscard]] double distance() const { return m_distance; }
    [[nodiscard]] bool tracking() const { return m_tracking; }

Q_SIGNALS:
    void swiped();
    void distanceChanged();

private:
    double m_distance = 0;
    bool m_tracking = false;
};

} // namespace vesk
