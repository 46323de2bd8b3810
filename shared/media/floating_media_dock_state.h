#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

class FloatingCallDockController;

// Where the dock stands for an area: its width, left edge, top limit and
// vertical travel between the two ends.
struct FloatingDockLayout {
    double width = 0;
    double left = 0;
    double topLimit = 0;
    double travel = 0;
    friend bool operator==(const FloatingDockLayout&, const FloatingDockLayout&) = default;
};

struct FloatingDockArea {
    double width = 0;
    double height = 0;
    double safeLeft = 0;
    double safeRight = 0;
    double safeBottom = 0;
    double keyboard = 0;
    double topInset = 0;
};

// The floating media dock's drag, a state machine fed by the QML drag
// handler: it rests at its controller's end and snaps to an end on release.
class FloatingMediaDockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::FloatingCallDockController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)

public:
    static constexpr double kHeight = 70;
    static constexpr double kMaxWidth = 620;
    static constexpr double kBottomReserve = 96;
    static constexpr double kFlingVelocity = 400;
    static constexpr double kDragDistance = 24;
    static constexpr int kSnapMs = 180;

    explicit FloatingMediaDockState(QObject* parent = nullptr);

    [[nodiscard]] static FloatingDockLayout layout(const FloatingDockArea& area);
    // 1 (bottom) when the controller's y is at least 0.5, else 0 (top).
    [[nodiscard]] double anchor() const;
    // The dock's top in the area for this layout.
    [[nodiscard]] double top(const FloatingDockLayout& layout) const;

    [[nodiscard]] FloatingCallDockController* controller() const { return m_controller; }
    void setController(FloatingCallDockController* controller);
    [[nodiscard]] bool dragging() const { return m_fraction.has_value(); }
    [[nodiscard]] std::optional<double> dragFraction() const { return m_fraction; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void update(double movement, double travel);
    // The release with its vertical velocity (pixels per second, NaN as 0).
    Q_INVOKABLE void finish(double velocity);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE double topFor(double width, double height, double safeLeft, double safeRight, double safeBottom,
                              double keyboard, double topInset) const;
    [[nodiscard]] static QString dragAreaKey() { return QStringLiteral("voice-floating-dock"); }

Q_SIGNALS:
    void controllerChanged();
    void changed();

private:
    QPointer<FloatingCallDockController> m_controller;
    std::optional<double> m_fraction;
    double m_distance = 0;
};

} // namespace vesk
