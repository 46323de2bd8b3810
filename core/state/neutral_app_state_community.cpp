#include "core/state/neutral_app_state_community.h"

namespace vesk {

void NeutralAppStateCommunity::resetAccountStep(AccountResetStep) {}

} // namespace vesk
