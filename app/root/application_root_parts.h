#pragma once

#include "app/root/neutral_root_parts.h"

namespace vesk {

// The parts the application's root is made with: where the update members,
// the banner, the native push and call members, the link router and the
// call overlays are plugged in (with their layers' component URLs).
[[nodiscard]] RootPartsFactory applicationRootParts();

} // namespace vesk
