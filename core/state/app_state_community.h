#pragma once

#include "core/state/app_state_facet.h"

namespace vesk {

// The community part of the state (comments, reactions, views, live streams,
// channel members and roles, community manifests); the state core only
// resets it per account.
class AppStateCommunity : public AppStateFacet {};

} // namespace vesk
