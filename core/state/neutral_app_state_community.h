#pragma once

#include "core/state/app_state_community.h"

namespace vesk {

// The community part until it is built: holds nothing.
class NeutralAppStateCommunity final : public AppStateCommunity {
public:
    void resetAccountStep(AccountResetStep step) override;
};

} // namespace vesk
