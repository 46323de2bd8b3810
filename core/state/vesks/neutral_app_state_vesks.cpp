#include "core/state/vesks/neutral_app_state_vesks.h"

namespace vesk {

void NeutralAppStateVesks::markVeskRestored(const QString& veskId)
{
    ++listRevision;
    ++veskRevisions[veskId];
    unavailable.remove(veskId);
}

QCoro::Task<void> NeutralAppStateVesks::loadVesks()
{
    co_return;
}

QCoro::Task<void> NeutralAppStateVesks::loadCatalogRecentVeskDetails()
{
    co_return;
}

QCoro::Task<std::optional<VeskItem>> NeutralAppStateVesks::resolveSharedVesk(QString)
{
    co_return std::nullopt;
}

QCoro::Task<void> NeutralAppStateVesks::refreshVesks()
{
    co_return;
}

} // namespace vesk
