#include "core/state/security/settle_security_request.h"

#include "core/state/host/account_call.h"
#include "core/state/security/friendly_security_error.h"

#include <exception>

namespace vesk {

QCoro::Task<std::optional<JsonObject>> settleSecurityRequest(StateHost* host, FacetLifetime::Watch watch,
                                                             AppAccountBoundary boundary,
                                                             std::function<QCoro::Task<JsonObject>()> send)
{
    const AccountScope scope(*host, std::move(watch), std::move(boundary));
    auto call = [send](TolvaneApi&) { return send(); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, call);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale()) {
        co_return std::nullopt;
    }
    if (answer.failed()) {
        reportSecurityFailure(*host, answer.error());
        co_return std::nullopt;
    }
    co_return answer.get();
}

} // namespace vesk
