#include "core/state/security/security_state_host.h"

namespace vesk {

SecurityStateHost::~SecurityStateHost() = default;

} // namespace vesk
