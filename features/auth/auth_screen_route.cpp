#include "features/auth/auth_screen_route.h"

#include "features/legal/legal_navigation.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

AuthScreenRoute::~AuthScreenRoute()
{
    if (m_guarded) {
        if (UiHost* navigator = host()) {
            navigator->setPopGuard(m_id, PopGuard{});
        }
    }
}

bool AuthScreenRoute::setNavigator(QObject* navigator)
{
    if (m_navigator.object() == navigator) {
        return false;
    }
    m_navigator.setObject(navigator);
    return true;
}

bool AuthScreenRoute::setId(RouteId route)
{
    if (m_id == route) {
        return false;
    }
    m_id = route;
    return true;
}

UiHost* AuthScreenRoute::host() const
{
    if (UiHost* given = m_navigator.host()) {
        return given;
    }
    return enclosingNavigator(m_owner, nullptr);
}

bool AuthScreenRoute::isCurrent() const
{
    UiHost* navigator = host();
    return !navigator || navigator->isCurrent(m_id);
}

void AuthScreenRoute::guard(PopGuard guard)
{
    UiHost* navigator = host();
    if (!navigator || m_id == 0) {
        return;
    }
    navigator->setPopGuard(m_id, std::move(guard));
    m_guarded = true;
}

} // namespace vesk
