#pragma once

#include "core/state/app_state_facet.h"

#include <qcoro/qcorotask.h>

namespace vesk {

// The channel (vesk) part of the state as the state core uses it.
class AppStateVesks : public AppStateFacet {
public:
    // The vesks the user can manage (the personal page included) and the
    // discover vesks; fails with TolvaneApiException.
    [[nodiscard]] virtual QCoro::Task<void> loadVesks() = 0;
    // Fresh details of the recently visited catalog vesks.
    [[nodiscard]] virtual QCoro::Task<void> loadCatalogRecentVeskDetails() = 0;
};

} // namespace vesk
