#pragma once

#include "shared/navigation/pop_guard.h"
#include "shared/navigation/route_request.h"
#include "shared/navigation/screen_navigator.h"

class QObject;

namespace vesk {

class UiHost;

// The route a sign-in screen stands on: its navigator (the QML one it is
// shown in, or one handed in), the route's id and the screen's pop guard,
// which is taken off again when the screen goes (the route may outlive it).
class AuthScreenRoute {
public:
    explicit AuthScreenRoute(const QObject* owner) : m_owner(owner) {}
    AuthScreenRoute(const AuthScreenRoute&) = delete;
    AuthScreenRoute& operator=(const AuthScreenRoute&) = delete;
    ~AuthScreenRoute();

    [[nodiscard]] QObject* navigatorObject() const { return m_navigator.object(); }
    // Whether anything changed.
    bool setNavigator(QObject* navigator);
    bool setId(RouteId route);
    void setHost(UiHost* host) { m_navigator.setHost(host); }
    [[nodiscard]] RouteId id() const { return m_id; }

    // The navigator handed in, else the one of the enclosing route.
    [[nodiscard]] UiHost* host() const;
    // The screen's route is the top one (true outside any navigator).
    [[nodiscard]] bool isCurrent() const;
    // Installed once both the navigator and the route are known.
    void guard(PopGuard guard);

private:
    const QObject* m_owner;
    ScreenNavigator m_navigator;
    RouteId m_id = 0;
    bool m_guarded = false;
};

} // namespace vesk
