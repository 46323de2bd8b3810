#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The floating dock's position as normalised x and y (each 0..1), shared by
// the media dock and the call dock. A y of at least 0.5 means the bottom end.
class FloatingCallDockController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double x READ x NOTIFY changed)
    Q_PROPERTY(double y READ y NOTIFY changed)

public:
    explicit FloatingCallDockController(QObject* parent = nullptr);

    [[nodiscard]] double x() const noexcept { return m_x; }
    [[nodiscard]] double y() const noexcept { return m_y; }
    // Each bounded to 0..1; a value that is not a number keeps the old one.
    Q_INVOKABLE void move(double x, double y);

Q_SIGNALS:
    void changed();

private:
    double m_x = 0.5;
    double m_y = 1.0;
};

} // namespace vesk
