#include "core/state/host/vesk_access.h"

namespace vesk {

VeskAccess::~VeskAccess() = default;

} // namespace vesk
