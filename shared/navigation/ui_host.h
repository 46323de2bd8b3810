#pragma once

#include "shared/navigation/pop_guard.h"
#include "shared/navigation/route_request.h"

#include <QCoro/QCoroTask>
#include <QVariant>

namespace vesk {

class AppSnackBars;

// Navigation as screens see it: pages, sheets and dialogs on one stack,
// results that arrive only after the route's closing transition, the
// "is this route current" query, pop guards and the snack-bar host. The
// QML navigator implements it; FakeUiHost records calls for tests.
class UiHost {
public:
    UiHost() = default;
    UiHost(const UiHost&) = delete;
    UiHost& operator=(const UiHost&) = delete;
    virtual ~UiHost();

    virtual RouteId push(RouteRequest request) = 0;
    // The new route takes the place of the top route, which closes with
    // replacedResult.
    virtual RouteId replace(RouteRequest request, QVariant replacedResult = {}) = 0;
    // Closes everything above the first route at once, without closing
    // transitions (a reset), results empty, guards not asked.
    virtual void popToFirst() = 0;
    // Closes the top route unless it is the first one or its guard refuses;
    // whether it closed.
    virtual bool maybePop(QVariant result = {}) = 0;
    // Closes this route (guards not asked); false when it is not open.
    virtual bool pop(RouteId route, QVariant result = {}) = 0;

    // More than one route is open.
    [[nodiscard]] virtual bool canPop() const = 0;
    [[nodiscard]] virtual bool isCurrent(RouteId route) const = 0;
    [[nodiscard]] virtual bool isOpen(RouteId route) const = 0;
    // The route's result once its closing transition has ended; an empty
    // value at once for a route that is not open.
    [[nodiscard]] virtual QCoro::Task<QVariant> whenClosed(RouteId route) = 0;
    virtual void setPopGuard(RouteId route, PopGuard guard) = 0;

    // Where this navigator's snack bars show; null when it has none.
    [[nodiscard]] virtual AppSnackBars* snackBars() = 0;
};

// push and wait for the route's result.
[[nodiscard]] QCoro::Task<QVariant> showRoute(UiHost& host, RouteRequest request);

} // namespace vesk
