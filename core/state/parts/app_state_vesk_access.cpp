#include "core/state/parts/app_state_vesk_access.h"

#include "core/state/app_state_vesks.h"

namespace vesk {

AppStateVeskAccess::AppStateVeskAccess(AppStateVesks& vesks) : m_vesks(vesks) {}

QCoro::Task<void> AppStateVeskAccess::loadVesks()
{
    return m_vesks.loadVesks();
}

QCoro::Task<void> AppStateVeskAccess::loadCatalogRecentVeskDetails()
{
    return m_vesks.loadCatalogRecentVeskDetails();
}

} // namespace vesk
