#include "shared/navigation/tolvane_navigator.h"

#include "shared/navigation/route_list_model.h"
#include "shared/services/ui_services.h"
#include "shared/snack/app_snack_bars.h"

namespace vesk {

RouteRequest routeRequestFrom(RouteKind kind, const QUrl& url, const QVariantMap& properties,
                              const QVariantMap& options)
{
    RouteRequest request;
    request.kind = kind;
    request.url = url;
    request.properties = properties;
    request.name = options.value(QStringLiteral("name")).toString();
    request.dismissible = options.value(QStringLiteral("dismissible"), true).toBool();
    request.draggable = options.value(QStringLiteral("draggable"), true).toBool();
    request.sheetHeight = options.value(QStringLiteral("height"), 0.0).toDouble();
    request.sheetHeightFraction = options.value(QStringLiteral("heightFraction"), 0.0).toDouble();
    request.scrollControlled = options.value(QStringLiteral("scrollControlled"), false).toBool();
    request.useSafeArea = options.value(QStringLiteral("useSafeArea"), false).toBool();
    request.opaque = options.value(QStringLiteral("opaque"), true).toBool();
    return request;
}

TolvaneNavigator::TolvaneNavigator(QObject* parent)
    : QObject(parent), m_routes(new RouteListModel(this)), m_snackBars(new AppSnackBars(this))
{
}

TolvaneNavigator::~TolvaneNavigator()
{
    // Waiters learn that their routes are gone (with no result).
    for (RouteEntry& entry : m_routes->entries()) {
        entry.closed.complete(QVariant());
    }
}

void TolvaneNavigator::setServices(UiServices* services)
{
    m_snackBars->setTimerSource(services ? &services->timers() : nullptr);
    m_snackBars->setErrorWording(services ? services->errorWording() : ErrorWording());
}

void TolvaneNavigator::classBegin()
{
    m_completed = false;
}

void TolvaneNavigator::componentComplete()
{
    m_completed = true;
    if (UiServices* services = UiServices::of(this)) {
        setServices(services);
    }
    if (m_initialUrl.isValid() && m_routes->rowCount() == 0) {
        RouteRequest request;
        request.url = m_initialUrl;
        request.properties = m_initialProperties;
        push(std::move(request));
    }
}

RouteId TolvaneNavigator::push(RouteRequest request)
{
    RouteEntry entry;
    entry.id = m_nextId++;
    entry.request = std::move(request);
    // Without a view nothing animates: the route is open at once.
    entry.entered = !m_viewAttached;
    const RouteId id = entry.id;
    m_routes->append(std::move(entry));
    Q_EMIT stackChanged();
    return id;
}

RouteId TolvaneNavigator::replace(RouteRequest request, QVariant replacedResult)
{
    const RouteEntry* old = m_routes->top();
    const RouteId oldId = old ? old->id : 0;
    const RouteId id = push(std::move(request));
    if (oldId != 0) {
        beginExit(oldId, std::move(replacedResult));
    }
    return id;
}

void TolvaneNavigator::popToFirst()
{
    // A reset (an account switch, a new legal block): the routes above the
    // first go at once, without closing transitions, so that no later frame
    // paints them again, also those already closing.
    std::vector<RouteId> above;
    bool first = true;
    for (RouteEntry& entry : m_routes->entries()) {
        if (first && !entry.exiting) {
            first = false;
            continue;
        }
        if (!first) {
            entry.exiting = true;
            above.push_back(entry.id);
        }
    }
    if (above.empty()) {
        return;
    }
    m_routes->refresh();
    Q_EMIT stackChanged();
    // Newest first, as they were stacked.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        finishExit(*it);
    }
}

bool TolvaneNavigator::maybePop(QVariant result)
{
    if (!canPop()) {
        return false;
    }
    const RouteEntry* top = m_routes->top();
    if (top->guard.canPop && !top->guard.canPop()) {
        // Copied: the handler may change the stack.
        const std::function<void()> blocked = top->guard.onPopBlocked;
        if (blocked) {
            blocked();
        }
        return false;
    }
    beginExit(top->id, std::move(result));
    return true;
}

bool TolvaneNavigator::pop(RouteId route, QVariant result)
{
    if (!isOpen(route)) {
        return false;
    }
    beginExit(route, std::move(result));
    return true;
}

bool TolvaneNavigator::canPop() const
{
    return m_routes->openCount() > 1;
}

bool TolvaneNavigator::isCurrent(RouteId route) const
{
    const RouteEntry* top = m_routes->top();
    return top && top->id == route;
}

bool TolvaneNavigator::isOpen(RouteId route) const
{
    const RouteEntry* entry = m_routes->find(route);
    return entry && !entry->exiting;
}

QCoro::Task<QVariant> TolvaneNavigator::whenClosed(RouteId route)
{
    const RouteEntry* entry = m_routes->find(route);
    if (!entry) {
        co_return QVariant();
    }
    // The shared result outlives the entry and this navigator.
    const OneShot<QVariant> closed = entry->closed;
    co_return co_await closed.wait();
}

void TolvaneNavigator::setPopGuard(RouteId route, PopGuard guard)
{
    if (RouteEntry* entry = m_routes->find(route)) {
        entry->guard = std::move(guard);
    }
}

qlonglong TolvaneNavigator::pushPage(const QUrl& url, const QVariantMap& properties)
{
    return static_cast<qlonglong>(push(routeRequestFrom(RouteKind::Page, url, properties, {})));
}

qlonglong TolvaneNavigator::showSheet(const QUrl& url, const QVariantMap& properties, const QVariantMap& options)
{
    return static_cast<qlonglong>(push(routeRequestFrom(RouteKind::Sheet, url, properties, options)));
}

qlonglong TolvaneNavigator::showDialog(const QUrl& url, const QVariantMap& properties, const QVariantMap& options)
{
    return static_cast<qlonglong>(push(routeRequestFrom(RouteKind::Dialog, url, properties, options)));
}

bool TolvaneNavigator::back()
{
    const RouteId current = static_cast<RouteId>(currentRouteId());
    for (qsizetype i = m_backEntries.size() - 1; i >= 0; --i) {
        if (m_backEntries.at(i).route == current) {
            const std::function<void()> onBack = m_backEntries.takeAt(i).onBack;
            if (onBack) {
                onBack();
            }
            return true;
        }
    }
    return maybePop();
}

RouteId TolvaneNavigator::addBackEntry(std::function<void()> onBack)
{
    const RouteId id = m_nextId++;
    m_backEntries.append({id, static_cast<RouteId>(currentRouteId()), std::move(onBack)});
    return id;
}

qlonglong TolvaneNavigator::addBackEntry(const QJSValue& onBack)
{
    return static_cast<qlonglong>(addBackEntry([onBack]() mutable {
        if (onBack.isCallable()) {
            onBack.call();
        }
    }));
}

void TolvaneNavigator::removeBackEntry(qlonglong entry)
{
    m_backEntries.removeIf([entry](const BackEntry& e) { return e.id == static_cast<RouteId>(entry); });
}

bool TolvaneNavigator::close(qlonglong route, const QVariant& result)
{
    return pop(static_cast<RouteId>(route), result);
}

void TolvaneNavigator::enterFinished(qlonglong route)
{
    RouteEntry* entry = m_routes->find(static_cast<RouteId>(route));
    if (entry && !entry->entered) {
        entry->entered = true;
        m_routes->refresh();
    }
}

void TolvaneNavigator::exitFinished(qlonglong route)
{
    const RouteEntry* entry = m_routes->find(static_cast<RouteId>(route));
    if (entry && entry->exiting) {
        finishExit(entry->id);
    }
}

void TolvaneNavigator::setInitialUrl(const QUrl& url)
{
    if (m_initialUrl != url) {
        m_initialUrl = url;
        Q_EMIT initialUrlChanged();
    }
}

void TolvaneNavigator::setInitialProperties(const QVariantMap& properties)
{
    if (m_initialProperties != properties) {
        m_initialProperties = properties;
        Q_EMIT initialUrlChanged();
    }
}

QAbstractItemModel* TolvaneNavigator::routes() const
{
    return m_routes;
}

int TolvaneNavigator::depth() const
{
    return m_routes->openCount();
}

qlonglong TolvaneNavigator::currentRouteId() const
{
    const RouteEntry* top = m_routes->top();
    return top ? static_cast<qlonglong>(top->id) : 0;
}

void TolvaneNavigator::setViewAttached(bool attached)
{
    if (m_viewAttached == attached) {
        return;
    }
    m_viewAttached = attached;
    Q_EMIT viewAttachedChanged();
    if (!attached) {
        // Nothing will report the transitions any more.
        std::vector<RouteId> closing;
        for (RouteEntry& entry : m_routes->entries()) {
            entry.entered = true;
            if (entry.exiting) {
                closing.push_back(entry.id);
            }
        }
        for (const RouteId id : closing) {
            finishExit(id);
        }
        m_routes->refresh();
    }
}

void TolvaneNavigator::beginExit(RouteId route, QVariant result)
{
    RouteEntry* entry = m_routes->find(route);
    if (!entry || entry->exiting) {
        return;
    }
    entry->exiting = true;
    entry->result = std::move(result);
    m_routes->refresh();
    Q_EMIT stackChanged();
    if (!m_viewAttached) {
        finishExit(route);
    }
}

void TolvaneNavigator::finishExit(RouteId route)
{
    RouteEntry entry = m_routes->take(route);
    if (entry.id == 0) {
        return;
    }
    m_backEntries.removeIf([route](const BackEntry& e) { return e.route == route; });
    Q_EMIT routeClosed(static_cast<qlonglong>(entry.id), entry.result);
    // Last: a waiter may push or pop from here.
    entry.closed.complete(entry.result);
}

} // namespace vesk
