#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

namespace app_lifecycle {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppLifecycleState)
// The application's life-cycle states as screens react to them.
enum class AppLifecycleState { Resumed, Inactive, Hidden, Paused, Detached };
Q_ENUM_NS(AppLifecycleState)
} // namespace app_lifecycle
using app_lifecycle::AppLifecycleState;

// What the window tells about itself.
struct WindowLifecycleInput {
    bool exists = true;     // false once the window is going away
    bool visible = true;    // mapped (not hidden)
    bool minimized = false;
    bool active = true;     // has the keyboard focus
};

// Focus lost is inactive; minimised or hidden is hidden; gone is detached.
[[nodiscard]] AppLifecycleState lifecycleStateFor(const WindowLifecycleInput& input);

// The states reported when moving from one state to another, in order and
// ending with to: the steps between resumed and hidden pass inactive, as a
// desktop window passes through losing focus on its way out and gaining it
// on its way back. Empty when from equals to.
[[nodiscard]] QList<AppLifecycleState> lifecycleTransitions(AppLifecycleState from, AppLifecycleState to);

} // namespace vesk
