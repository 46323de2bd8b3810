#pragma once

#include "core/api/routes/vesk_network_route.h"

#include <QHash>
#include <QList>

namespace vesk {

class Clock;
struct VerifiedRouteManifest;

// The route list with failover: a transient failure quarantines a route for a
// time that doubles with each failure in a row, and the next eligible route
// becomes current. Quarantine runs on monotonic time.
class VeskRouteController {
public:
    // `baseUrl` is already validated; the clock must outlive the controller.
    explicit VeskRouteController(const QString& baseUrl);
    VeskRouteController(const QString& baseUrl, const Clock& clock);

    [[nodiscard]] const VeskNetworkRoute& primaryRoute() const noexcept { return m_primary; }
    [[nodiscard]] VeskNetworkRoute currentRoute() const;
    [[nodiscard]] QList<VeskNetworkRoute> knownRoutes() const { return m_routes; }
    [[nodiscard]] qint64 installedSequence() const noexcept { return m_installedSequence; }

    void markSuccess(const VeskNetworkRoute& route);
    void markFailure(const VeskNetworkRoute& route);

    void install(const VerifiedRouteManifest& manifest);
    // Throws ArgumentError "Backend routes are empty" for an empty list.
    void installBackendRoutes(const QList<VeskNetworkRoute>& routes);

    // Microseconds the route stays quarantined from now; 0 when it is eligible.
    [[nodiscard]] qint64 quarantineRemainingMicros(const QString& routeId) const;
    [[nodiscard]] int failureCount(const QString& routeId) const { return m_failures.value(routeId, 0); }

    static constexpr qint64 kBaseQuarantineMicros = 15'000'000;
    static constexpr qint64 kMaxQuarantineMicros = 300'000'000;

private:
    const Clock& m_clock;
    VeskNetworkRoute m_primary;
    QList<VeskNetworkRoute> m_routes;
    QString m_currentId;
    qint64 m_installedSequence = 0;
    QHash<QString, qint64> m_quarantinedUntil;
    QHash<QString, int> m_failures;
};

} // namespace vesk
