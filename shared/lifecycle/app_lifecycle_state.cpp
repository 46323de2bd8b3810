#include "shared/lifecycle/app_lifecycle_state.h"

#include <QList>

namespace vesk {

AppLifecycleState lifecycleStateFor(const WindowLifecycleInput& input)
{
    if (!input.exists) {
        return AppLifecycleState::Detached;
    }
    if (!input.visible || input.minimized) {
        return AppLifecycleState::Hidden;
    }
    return input.active ? AppLifecycleState::Resumed : AppLifecycleState::Inactive;
}

QList<AppLifecycleState> lifecycleTransitions(AppLifecycleState from, AppLifecycleState to)
{
    if (from == to) {
        return {};
    }
    // Detached is final and reported as it is; paused counts as hidden.
    if (to == AppLifecycleState::Detached || from == AppLifecycleState::Detached) {
        return {to};
    }
    const auto rank = [](AppLifecycleState state) {
        switch (state) {
        case AppLifecycleState::Resumed:
            return 0;
        case AppLifecycleState::Inactive:
            return 1;
        case AppLifecycleState::Hidden:
            return 2;
        case AppLifecycleState::Paused:
            return 3;
        case AppLifecycleState::Detached:
            break;
        }
        return 3;
    };
    static constexpr AppLifecycleState kOrder[] = {AppLifecycleState::Resumed, AppLifecycleState::Inactive,
                                                   AppLifecycleState::Hidden, AppLifecycleState::Paused};
    QList<AppLifecycleState> steps;
    const int start = rank(from);
    const int end = rank(to);
    const int direction = end > start ? 1 : -1;
    for (int i = start + direction; i != end + direction; i += direction) {
        steps.append(kOrder[i]);
    }
    return steps;
}

} // namespace vesk
