#pragma once

#include "core/api/routes/vesk_network_route.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// A backend binding that passed verification for this installation.
struct VerifiedBackendBinding {
    QString channel;
    QString releaseId;
    qint64 build = 0;
    qint64 contract = 1;
    qint64 revision = 0;
    // Release prefix removed from both URLs; sorted by priority, then id.
    QList<VeskNetworkRoute> routes;
};

// What the request pipeline reads of the binding: whether one is required
// and the installed one, if any.
struct BackendRouteState {
    bool required = false;
    std::optional<VerifiedBackendBinding> binding;
};

} // namespace vesk
