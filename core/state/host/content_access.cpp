#include "core/state/host/content_access.h"

namespace vesk {

ContentAccess::~ContentAccess() = default;

} // namespace vesk
