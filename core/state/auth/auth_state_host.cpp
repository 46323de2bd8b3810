#include "core/state/auth/auth_state_host.h"

namespace vesk {

AuthStateHost::~AuthStateHost() = default;

} // namespace vesk
