#pragma once

#include "core/state/app_state_community.h"

namespace vesk {

// The community part until it is built: holds nothing, finds no stream.
class NeutralAppStateCommunity final : public AppStateCommunity {
public:
    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] QCoro::Task<LiveLifecycleUpdate> refreshLiveStreamLifecycle(QString id) override;
};

} // namespace vesk
