#include "core/state/host/community_access.h"

namespace vesk {

CommunityAccess::~CommunityAccess() = default;

} // namespace vesk
