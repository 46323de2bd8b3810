#pragma once

#include "shared/navigation/route_request.h"

#include <functional>

class QObject;

namespace vesk {

class UiHost;

// Where a link was tapped: the navigator its target opens on and, when the
// element sits on a route of its own, that route. The router asks mounted()
// after every wait before it touches the navigator again.
struct LinkContext {
    UiHost* navigator = nullptr;
    // 0: the element is not tied to one route (the root, a banner).
    RouteId route = 0;
    // The navigator still exists and the element is still in place; empty:
    // as long as the navigator is set.
    std::function<bool()> alive{};

    [[nodiscard]] bool mounted() const;
    // The same navigator, for an element on `screenRoute`.
    [[nodiscard]] LinkContext onRoute(RouteId screenRoute) const;

    // Alive while `lifetime` exists (the navigator must live as long).
    [[nodiscard]] static LinkContext guardedBy(UiHost& navigator, const QObject* lifetime);
};

} // namespace vesk
