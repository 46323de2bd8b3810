#include "core/state/neutral_app_state_community.h"

namespace vesk {

void NeutralAppStateCommunity::resetAccountStep(AccountResetStep) {}

QCoro::Task<LiveLifecycleUpdate> NeutralAppStateCommunity::refreshLiveStreamLifecycle(QString)
{
    co_return LiveLifecycleUpdate{.disposition = LiveLifecycleDisposition::remoteGone, .stream = std::nullopt};
}

} // namespace vesk
