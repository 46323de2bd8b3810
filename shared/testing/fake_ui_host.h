#pragma once

#include "shared/navigation/ui_host.h"

#include "core/util/async/one_shot.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace vesk {

class AppSnackBars;

// A navigator for tests: records every call, keeps a plain stack of routes
// and answers each route's result when the test closes it (or at once from
// a scripted answer for routes of a name).
class FakeUiHost final : public UiHost {
public:
    struct Call {
        QString operation; // "push", "replace", "popToFirst", "maybePop", "pop"
        RouteRequest request;
        RouteId route = 0;
        QVariant result;
    };

    FakeUiHost();
    ~FakeUiHost() override;

    RouteId push(RouteRequest request) override;
    RouteId replace(RouteRequest request, QVariant replacedResult = {}) override;
    void popToFirst() override;
    bool maybePop(QVariant result = {}) override;
    bool pop(RouteId route, QVariant result = {}) override;
    [[nodiscard]] bool canPop() const override;
    [[nodiscard]] bool isCurrent(RouteId route) const override;
    [[nodiscard]] bool isOpen(RouteId route) const override;
    [[nodiscard]] QCoro::Task<QVariant> whenClosed(RouteId route) override;
    void setPopGuard(RouteId route, PopGuard guard) override;
    [[nodiscard]] AppSnackBars* snackBars() override;

    // Routes of this name close with answer as soon as they are pushed
    // (after their push is recorded, as if the user answered at once).
    void scriptAnswer(const QString& routeName, QVariant answer);
    // Closes the route (as the user would) with result.
    void answer(RouteId route, QVariant result);
    // Without snack-bar host, as a screen outside any navigator.
    void removeSnackBars();

    [[nodiscard]] const QList<Call>& calls() const { return m_calls; }
    [[nodiscard]] QList<RouteId> openRoutes() const;
    [[nodiscard]] const RouteRequest* request(RouteId route) const;
    [[nodiscard]] RouteId top() const;
    [[nodiscard]] int countOf(const QString& operation) const;

private:
    struct Route {
        RouteId id;
        RouteRequest request;
        PopGuard guard;
        OneShot<QVariant> closed;
    };
    void close(RouteId route, QVariant result);

    QList<Route> m_routes;
    QList<Call> m_calls;
    QHash<QString, QVariant> m_scripted;
    // Results of closed routes, for waits that begin after a scripted close.
    QHash<RouteId, QVariant> m_results;
    RouteId m_nextId = 1;
    std::unique_ptr<AppSnackBars> m_snackBars;
};

} // namespace vesk
