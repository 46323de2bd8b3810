#include "core/state/app_state.h"

#include "core/state/security/app_state_passcode.h"

namespace vesk {

QCoro::Task<void> AppState::loadPasscodeConfiguration()
{
    return m_appPasscode->loadPasscodeConfiguration();
}

} // namespace vesk
