#include "shared/testing/fake_ui_host.h"

#include "shared/snack/app_snack_bars.h"

namespace vesk {

FakeUiHost::FakeUiHost() : m_snackBars(std::make_unique<AppSnackBars>()) { }

FakeUiHost::~FakeUiHost()
{
    for (Route& route : m_routes) {
        route.closed.complete(QVariant());
    }
}

RouteId FakeUiHost::push(RouteRequest request)
{
    const RouteId id = m_nextId++;
    m_calls.append({.operation = QStringLiteral("push"), .request = request, .route = id, .result = {}});
    const QString name = request.name;
    m_routes.append({.id = id, .request = std::move(request), .guard = {}, .closed = {}});
    if (m_scripted.contains(name)) {
        close(id, m_scripted.value(name));
    }
    return id;
}

RouteId FakeUiHost::replace(RouteRequest request, QVariant replacedResult)
{
    const RouteId old = top();
    const RouteId id = m_nextId++;
    m_calls.append({.operation = QStringLiteral("replace"), .request = request, .route = id, .result = replacedResult});
    m_routes.append({.id = id, .request = std::move(request), .guard = {}, .closed = {}});
    if (old != 0) {
        close(old, std::move(replacedResult));
    }
    return id;
}

void FakeUiHost::popToFirst()
{
    m_calls.append({.operation = QStringLiteral("popToFirst"), .request = {}, .route = 0, .result = {}});
    while (m_routes.size() > 1) {
        close(m_routes.last().id, QVariant());
    }
}

bool FakeUiHost::maybePop(QVariant result)
{
    m_calls.append({.operation = QStringLiteral("maybePop"), .request = {}, .route = top(), .result = result});
    if (!canPop()) {
        return false;
    }
    const Route& route = m_routes.last();
    if (route.guard.canPop && !route.guard.canPop()) {
        const std::function<void()> blocked = route.guard.onPopBlocked;
        if (blocked) {
            blocked();
        }
        return false;
    }
    close(route.id, std::move(result));
    return true;
}

bool FakeUiHost::pop(RouteId route, QVariant result)
{
    m_calls.append({.operation = QStringLiteral("pop"), .request = {}, .route = route, .result = result});
    if (!isOpen(route)) {
        return false;
    }
    close(route, std::move(result));
    return true;
}

bool FakeUiHost::canPop() const
{
    return m_routes.size() > 1;
}

bool FakeUiHost::isCurrent(RouteId route) const
{
    return route != 0 && top() == route;
}

bool FakeUiHost::isOpen(RouteId route) const
{
    return request(route) != nullptr;
}

QCoro::Task<QVariant> FakeUiHost::whenClosed(RouteId route)
{
    for (const Route& open : std::as_const(m_routes)) {
        if (open.id == route) {
            const OneShot<QVariant> closed = open.closed;
            co_return co_await closed.wait();
        }
    }
    co_return m_results.value(route);
}

void FakeUiHost::setPopGuard(RouteId route, PopGuard guard)
{
    for (Route& open : m_routes) {
        if (open.id == route) {
            open.guard = std::move(guard);
        }
    }
}

AppSnackBars* FakeUiHost::snackBars()
{
    return m_snackBars.get();
}

void FakeUiHost::scriptAnswer(const QString& routeName, QVariant answer)
{
    m_scripted.insert(routeName, std::move(answer));
}

void FakeUiHost::answer(RouteId route, QVariant result)
{
    close(route, std::move(result));
}

void FakeUiHost::removeSnackBars()
{
    m_snackBars.reset();
}

QList<RouteId> FakeUiHost::openRoutes() const
{
    QList<RouteId> ids;
    for (const Route& route : m_routes) {
        ids.append(route.id);
    }
    return ids;
}

const RouteRequest* FakeUiHost::request(RouteId route) const
{
    for (const Route& open : m_routes) {
        if (open.id == route) {
            return &open.request;
        }
    }
    return nullptr;
}

RouteId FakeUiHost::top() const
{
    return m_routes.isEmpty() ? 0 : m_routes.last().id;
}

int FakeUiHost::countOf(const QString& operation) const
{
    int count = 0;
    for (const Call& call : m_calls) {
        count += call.operation == operation ? 1 : 0;
    }
    return count;
}

void FakeUiHost::close(RouteId route, QVariant result)
{
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        if (m_routes[i].id == route) {
            OneShot<QVariant> closed = m_routes[i].closed;
            m_routes.removeAt(i);
            m_results.insert(route, result);
            closed.complete(std::move(result));
            return;
        }
    }
}

} // namespace vesk
