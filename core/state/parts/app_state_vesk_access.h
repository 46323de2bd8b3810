#pragma once

#include "core/state/host/neutral_vesk_access.h"

namespace vesk {

class AppStateVesks;

// The vesk part as the account facets see it: its loads are the state's
// vesk part's; the lists are held here neutrally until that part offers them.
class AppStateVeskAccess final : public NeutralVeskAccess {
public:
    explicit AppStateVeskAccess(AppStateVesks& vesks);

    [[nodiscard]] QCoro::Task<void> loadVesks() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskDetails() override;

private:
    AppStateVesks& m_vesks;
};

} // namespace vesk
