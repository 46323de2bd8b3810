#pragma once

#include "shared/lifecycle/app_lifecycle_state.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace vesk {

// The one place that maps the window onto the application's life-cycle
// states; every reaction to the life cycle listens here and nothing reads
// the window directly. Each change is reported through its steps (resumed
// → inactive → hidden and back), once per step.
class LifecycleService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The engine's UiServices owns it")
    Q_PROPERTY(vesk::app_lifecycle::AppLifecycleState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool inForeground READ inForeground NOTIFY stateChanged)

public:
    explicit LifecycleService(QObject* parent = nullptr);
    ~LifecycleService() override;

    // Follows window (active, visibility, minimised) until it goes away,
    // which reports detached. The window's present state is taken over
    // without a report (one not shown yet counts as resumed). Null stops
    // following without a report.
    void attach(QWindow* window);

    // What a window would report; tests and platforms without a window
    // state (Wayland has no minimise notification) feed it directly.
    void feed(const WindowLifecycleInput& input);

    [[nodiscard]] AppLifecycleState state() const { return m_state; }
    [[nodiscard]] bool inForeground() const { return m_state == AppLifecycleState::Resumed; }

Q_SIGNALS:
    // Once per step, in order.
    void stateChanged(vesk::app_lifecycle::AppLifecycleState state);

private:
    void readWindow();
    [[nodiscard]] WindowLifecycleInput current() const;

    AppLifecycleState m_state = AppLifecycleState::Resumed;
    QPointer<QWindow> m_window;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vesk
