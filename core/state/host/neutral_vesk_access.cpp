#include "core/state/host/neutral_vesk_access.h"

namespace vesk {

void NeutralVeskAccess::markVeskRestored(const QString& veskId)
{
    ++listRevision;
    ++veskRevisions[veskId];
    unavailable.remove(veskId);
}

QCoro::Task<void> NeutralVeskAccess::loadVesks()
{
    co_return;
}

QCoro::Task<void> NeutralVeskAccess::loadCatalogRecentVeskDetails()
{
    co_return;
}

} // namespace vesk
