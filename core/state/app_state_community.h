#pragma once

#include "core/state/app_state_facet.h"
#include "core/state/live_lifecycle_update.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

// The community part of the state (comments, reactions, views, live streams,
// channel members and roles, community manifests); the state core only
// resets it per account.
class AppStateCommunity : public AppStateFacet {
public:
    // ---- shared links: the live stream a link names ----
    // The stream's present state from the service; no stream when it is gone.
    [[nodiscard]] virtual QCoro::Task<LiveLifecycleUpdate> refreshLiveStreamLifecycle(QString id) = 0;
};

} // namespace vesk
