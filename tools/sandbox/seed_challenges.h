#pragma once

#include "core/json/json_value.h"

namespace vesk::sandbox {

struct SandboxHosts;

// The creator challenges of a fresh sandbox in the service's shapes, in
// Russian: one on every built-in platform, one whose video platforms need
// the badge (served from the media host), and one that is already closed.
[[nodiscard]] JsonArray seedCreatorChallenges(const SandboxHosts& hosts);

} // namespace vesk::sandbox
