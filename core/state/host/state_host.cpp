#include "core/state/host/state_host.h"

namespace vesk {

StateHost::~StateHost() = default;

} // namespace vesk
