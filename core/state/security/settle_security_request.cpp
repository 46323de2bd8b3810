#include "core/state/security/settle_security_request.h"

#include "core/state/security/friendly_security_error.h"

#include <exception>

namespace vesk {

QCoro::Task<std::optional<JsonObject>> settleSecurityRequest(SecurityStateHost* host, FacetLifetime::Watch watch,
                                                             AppAccountBoundary boundary,
                                                             std::function<QCoro::Task<JsonObject>()> send)
{
    JsonObject answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = send();
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watch.alive() || !host->isCurrentAccountBoundary(boundary)) {
        co_return std::nullopt;
    }
    if (failure) {
        reportSecurityFailure(*host, failure);
        co_return std::nullopt;
    }
    co_return answer;
}

} // namespace vesk
