#include "core/api/routes/vesk_route_controller.h"

#include "core/api/routes/verified_route_manifest.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <algorithm>

namespace vesk {

VeskRouteController::VeskRouteController(const QString& baseUrl)
    : VeskRouteController(baseUrl, SystemClock::system())
{
}

VeskRouteController::VeskRouteController(const QString& baseUrl, const Clock& clock)
    : m_clock(clock), m_primary(VeskNetworkRoute::primary(baseUrl)), m_routes{m_primary},
      m_currentId(m_primary.id())
{
}

VeskNetworkRoute VeskRouteController::currentRoute() const
{
    for (const VeskNetworkRoute& route : m_routes) {
        if (route.id() == m_currentId) {
            return route;
        }
    }
    return m_routes.isEmpty() ? m_primary : m_routes.first();
}

void VeskRouteController::markSuccess(const VeskNetworkRoute& route)
{
    m_failures.remove(route.id());
    m_quarantinedUntil.remove(route.id());
}

void VeskRouteController::markFailure(const VeskNetworkRoute& route)
{
    const int previous = m_failures.value(route.id(), 0);
    m_failures.insert(route.id(), previous + 1);
    const int exponent = std::clamp(previous, 0, 4);
    const qint64 quarantine
        = std::clamp(kBaseQuarantineMicros << exponent, kBaseQuarantineMicros, kMaxQuarantineMicros);
    const qint64 now = m_clock.monotonicMicros();
    m_quarantinedUntil.insert(route.id(), now + quarantine);

    for (const VeskNetworkRoute& candidate : m_routes) {
        if (candidate.id() == route.id()) {
            continue;
        }
        const auto until = m_quarantinedUntil.constFind(candidate.id());
        if (until == m_quarantinedUntil.constEnd() || *until <= now) {
            m_currentId = candidate.id();
            return;
        }
    }
    if (!m_routes.isEmpty()) {
        m_currentId = m_routes.first().id();
    }
}

void VeskRouteController::install(const VerifiedRouteManifest& manifest)
{
    if (manifest.sequence < m_installedSequence) {
        return;
    }
    QList<VeskNetworkRoute> next{m_primary};
    for (const VeskNetworkRoute& route : manifest.routes) {
        const bool duplicate = std::any_of(next.cbegin(), next.cend(), [&route](const VeskNetworkRoute& existing) {
            return existing.isSameEndpoint(route);
        });
        if (!duplicate) {
            next.append(route);
        }
    }
    m_routes = std::move(next);
    m_installedSequence = manifest.sequence;
    const bool currentListed = std::any_of(m_routes.cbegin(), m_routes.cend(),
                                           [this](const VeskNetworkRoute& r) { return r.id() == m_currentId; });
    if (!currentListed) {
        m_currentId = m_primary.id();
    }
}

void VeskRouteController::installBackendRoutes(const QList<VeskNetworkRoute>& routes)
{
    if (routes.isEmpty()) {
        throw ArgumentError(QStringLiteral("Backend routes are empty"));
    }
    m_routes = routes;
    m_currentId = m_routes.first().id();
    m_failures.clear();
    m_quarantinedUntil.clear();
}

qint64 VeskRouteController::quarantineRemainingMicros(const QString& routeId) const
{
    const auto until = m_quarantinedUntil.constFind(routeId);
    if (until == m_quarantinedUntil.constEnd()) {
        return 0;
    }
    return std::max<qint64>(0, *until - m_clock.monotonicMicros());
}

} // namespace vesk
