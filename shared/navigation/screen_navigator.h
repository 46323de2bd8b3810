#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace vesk {

class AsyncRuntime;
class UiHost;

// The navigator a screen's view state opens its sheets and dialogs on: a
// TolvaneNavigator set from QML (followed while it lives), or any UiHost
// handed in from C++ (tests hand a FakeUiHost).
class ScreenNavigator {
public:
    void setObject(QObject* navigator);
    void setHost(UiHost* host) { m_host = host; }
    [[nodiscard]] QObject* object() const { return m_object; }
    // Null when none is set or the QML navigator is gone.
    [[nodiscard]] UiHost* host() const;
    // host(), else the navigator of the route `from` is shown in.
    [[nodiscard]] UiHost* hostFor(const QObject* from) const;

private:
    QPointer<QObject> m_object;
    UiHost* m_host = nullptr;
};

// The navigator of the route an object made by QML is shown in: the
// explicitly given one when set, else the nearest enclosing item's
// `navigator`. Null outside any navigator.
[[nodiscard]] UiHost* enclosingNavigator(const QObject* from, QObject* given);

// Fire-and-forget from a QML action: errors go to the runtime handed in,
// else to the QML engine's services of owner, else to the log.
void spawnScreenTask(const QObject* owner, const AsyncRuntime* runtime, QCoro::Task<void> task);

} // namespace vesk
