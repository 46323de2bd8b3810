#include "core/state/neutral_app_state_vesks.h"

namespace vesk {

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
