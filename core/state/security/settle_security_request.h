#pragma once

#include "core/json/json_value.h"
#include "core/state/auth/facet_lifetime.h"
#include "core/state/host/state_host.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vesk {

// Sends one request of the security panel and settles it. Empty when the
// facet is gone or the account changed during the wait (nothing is touched
// then), and when the request failed (the failure is reported); otherwise
// the answer. `send` runs at once, before the first wait.
[[nodiscard]] QCoro::Task<std::optional<JsonObject>> settleSecurityRequest(
    StateHost* host, FacetLifetime::Watch watch, AppAccountBoundary boundary,
    std::function<QCoro::Task<JsonObject>()> send);

} // namespace vesk
