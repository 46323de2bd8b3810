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

private:
    QPointer<QObject> m_object;
    UiHost* m_host = nullptr;
};

// Fire-and-forget from a QML action: errors go to the runtime handed in,
// else to the QML engine's services of owner, else to the log.
void spawnScreenTask(const QObject* owner, const AsyncRuntime* runtime, QCoro::Task<void> task);

} // namespace vesk
