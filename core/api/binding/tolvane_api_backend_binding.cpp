#include "core/api/binding/in_flight_request_counter.h"
#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

constexpr qint64 kAnonymousRequestTimeoutMicros = 5'000'000;
constexpr qint64 kAnonymousMaxJsonBytes = 262'144;

} // namespace

void TolvaneApi::requireBackendBinding()
{
    backendRouteState().required = true;
}

void TolvaneApi::installBackendBinding(const VerifiedBackendBinding& binding)
{
    // Beyond the JSON and content callbacks, every counted request of the
    // family (uploads, downloads, logout, views): none may change backend
    // half-way.
    if (activeRequestAbortCount() != 0 || contentRequestCancelCount() != 0 || inFlightRequests().count() != 0) {
        throw StateError(QStringLiteral("Backend assignment changes require an idle transport"));
    }
    routeController().installBackendRoutes(binding.routes);
    BackendRouteState& state = backendRouteState();
    state.binding = binding;
    state.required = true;
}

void TolvaneApi::suspendBackendBinding()
{
    BackendRouteState& state = backendRouteState();
    state.binding.reset();
    state.required = true;
}

std::shared_ptr<TolvaneApi> TolvaneApi::anonymousForCurrentBackend() const
{
    TolvaneApiOptions options;
    options.baseUrl = baseUrl();
    options.requestTimeoutMicros = kAnonymousRequestTimeoutMicros;
    options.maxJsonBytes = kAnonymousMaxJsonBytes;
    options.clock = &clock();
    options.timers = m_transport->timers;
    std::shared_ptr<TolvaneApi> anonymous = create(std::move(options));
    const BackendRouteState& state = backendRouteState();
    if (state.binding) {
        anonymous->installBackendBinding(*state.binding);
    } else if (state.required) {
        anonymous->requireBackendBinding();
    }
    return anonymous;
}

} // namespace vesk
