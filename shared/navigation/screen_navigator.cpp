#include "shared/navigation/screen_navigator.h"

#include "core/util/async/spawn.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"

#include <QQuickItem>

namespace vesk {

void ScreenNavigator::setObject(QObject* navigator)
{
    m_object = navigator;
}

UiHost* ScreenNavigator::host() const
{
    if (m_object) {
        return qobject_cast<TolvaneNavigator*>(m_object.data());
    }
    return m_host;
}

UiHost* ScreenNavigator::hostFor(const QObject* from) const
{
    if (UiHost* given = host()) {
        return given;
    }
    return enclosingNavigator(from, nullptr);
}

UiHost* enclosingNavigator(const QObject* from, QObject* given)
{
    if (auto* navigator = qobject_cast<TolvaneNavigator*>(given)) {
        return navigator;
    }
    const QObject* object = from;
    while (object && !qobject_cast<const QQuickItem*>(object)) {
        object = object->parent();
    }
    for (auto* item = qobject_cast<const QQuickItem*>(object); item; item = item->parentItem()) {
        if (auto* navigator = qobject_cast<TolvaneNavigator*>(item->property("navigator").value<QObject*>())) {
            return navigator;
        }
    }
    return nullptr;
}

void spawnScreenTask(const QObject* owner, const AsyncRuntime* runtime, QCoro::Task<void> task)
{
    if (!runtime) {
        if (UiServices* services = UiServices::of(owner)) {
            runtime = &services->asyncRuntime();
        }
    }
    if (runtime) {
        spawn(*runtime, std::move(task));
        return;
    }
    // Outside QML and without a runtime: a runtime that goes at once still
    // drives the task and logs what escapes it.
    const AsyncRuntime detached;
    spawn(detached, std::move(task));
}

} // namespace vesk
