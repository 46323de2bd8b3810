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
    // The area the dock floats over, fed by QML.
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY changed)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY changed)
    Q_PROPERTY(double safeLeft READ safeLeft WRITE setSafeLeft NOTIFY changed)
    Q_PROPERTY(double safeRight READ safeRight WRITE setSafeRight NOTIFY changed)
    Q_PROPERTY(double safeBottom READ safeBottom WRITE setSafeBottom NOTIFY changed)
    Q_PROPERTY(double keyboard READ keyboard WRITE setKeyboard NOTIFY changed)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY changed)
    // Where the dock stands in that area.
    Q_PROPERTY(double dockLeft READ dockLeft NOTIFY changed)
    Q_PROPERTY(double dockWidth READ dockWidth NOTIFY changed)
    Q_PROPERTY(double dockTop READ dockTop NOTIFY changed)
    Q_PROPERTY(double travel READ travel NOTIFY changed)
    Q_PROPERTY(QString dragAreaKey READ dragAreaKey CONSTANT)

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

    [[nodiscard]] FloatingCallDockController* controller() const;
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

    [[nodiscard]] double areaWidth() const { return m_area.width; }
    void setAreaWidth(double value) { setArea(m_area.width, value); }
    [[nodiscard]] double areaHeight() const { return m_area.height; }
    void setAreaHeight(double value) { setArea(m_area.height, value); }
    [[nodiscard]] double safeLeft() const { return m_area.safeLeft; }
    void setSafeLeft(double value) { setArea(m_area.safeLeft, value); }
    [[nodiscard]] double safeRight() const { return m_area.safeRight; }
    void setSafeRight(double value) { setArea(m_area.safeRight, value); }
    [[nodiscard]] double safeBottom() const { return m_area.safeBottom; }
    void setSafeBottom(double value) { setArea(m_area.safeBottom, value); }
    [[nodiscard]] double keyboard() const { return m_area.keyboard; }
    void setKeyboard(double value) { setArea(m_area.keyboard, value); }
    [[nodiscard]] double topInset() const { return m_area.topInset; }
    void setTopInset(double value) { setArea(m_area.topInset, value); }
    [[nodiscard]] double dockLeft() const { return layout(m_area).left; }
    [[nodiscard]] double dockWidth() const { return layout(m_area).width; }
    [[nodiscard]] double dockTop() const { return top(layout(m_area)); }
    [[nodiscard]] double travel() const { return layout(m_area).travel; }
    // A drag over the area's own travel (QML's handler feeds this).
    Q_INVOKABLE void dragBy(double movement) { update(movement, travel()); }

Q_SIGNALS:
    void controllerChanged();
    void changed();

private:
    void setArea(double& field, double value);

    QPointer<FloatingCallDockController> m_controller;
    FloatingDockArea m_area;
    std::optional<double> m_fraction;
    double m_distance = 0;
};

} // namespace vesk
