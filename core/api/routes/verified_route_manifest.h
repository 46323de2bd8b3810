#pragma once

#include "core/api/routes/vesk_network_route.h"

#include <QList>

namespace vesk {

// A route manifest that passed signature, counters, lifetime and route checks.
struct VerifiedRouteManifest {
    qint64 sequence = 0;
    // Sorted by priority, then id.
    QList<VeskNetworkRoute> routes;
};

} // namespace vesk
