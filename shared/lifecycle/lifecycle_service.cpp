#include "shared/lifecycle/lifecycle_service.h"

#include <QWindow>

namespace vesk {

LifecycleService::LifecycleService(QObject* parent) : QObject(parent) { }

LifecycleService::~LifecycleService()
{
    attach(nullptr);
}

void LifecycleService::attach(QWindow* window)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        QObject::disconnect(connection);
    }
    m_connections.clear();
    m_window = window;
    if (!window) {
        return;
    }
    m_connections.append(connect(window, &QWindow::activeChanged, this, &LifecycleService::readWindow));
    m_connections.append(connect(window, &QWindow::visibilityChanged, this, &LifecycleService::readWindow));
    m_connections.append(connect(window, &QWindow::windowStateChanged, this, &LifecycleService::readWindow));
    m_connections.append(connect(window, &QObject::destroyed, this, [this] {
        feed({.exists = false, .visible = false, .minimized = false, .active = false});
    }));
    // Taken over silently: attaching is no change of the life cycle, and a
    // window not shown yet is one about to be shown.
    if (window->isVisible()) {
        m_state = lifecycleStateFor(current());
    }
}

WindowLifecycleInput LifecycleService::current() const
{
    return {
        .exists = true,
        .visible = m_window->isVisible(),
        .minimized = (m_window->windowStates() & Qt::WindowMinimized) != 0 ||
                     m_window->visibility() == QWindow::Minimized,
        .active = m_window->isActive(),
    };
}

void LifecycleService::readWindow()
{
    if (m_window) {
        feed(current());
    }
}

void LifecycleService::feed(const WindowLifecycleInput& input)
{
    const AppLifecycleState target = lifecycleStateFor(input);
    const QList<AppLifecycleState> steps = lifecycleTransitions(m_state, target);
    for (const AppLifecycleState step : steps) {
        m_state = step;
        Q_EMIT stateChanged(step);
    }
}

} // namespace vesk
