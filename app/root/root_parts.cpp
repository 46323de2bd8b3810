#include "app/root/root_parts.h"

namespace vesk {

RootHost::~RootHost() = default;
RootUpdates::~RootUpdates() = default;
RootNotifications::~RootNotifications() = default;
RootNativeCalls::~RootNativeCalls() = default;
RootLinkOpener::~RootLinkOpener() = default;
RootCallOverlays::~RootCallOverlays() = default;

} // namespace vesk
