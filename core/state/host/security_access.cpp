#include "core/state/host/security_access.h"

namespace vesk {

SecurityAccess::~SecurityAccess() = default;

} // namespace vesk
