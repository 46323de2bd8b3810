#pragma once

#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/async/timer_source.h"
#include "core/util/clock.h"

namespace vesk {

namespace detail {

// Micros since the epoch modulo 150, as milliseconds: 0 to 149 ms.
[[nodiscard]] qint64 retryJitterMicros(const Clock& clock);

template<typename T>
QCoro::Task<T> runWithAuthContextImpl(std::shared_ptr<TolvaneApi> self, ApiAuthContext context,
                                      std::function<QCoro::Task<T>()> action,
                                      std::function<QCoro::Task<void>(T)> onStale)
{
    self->ensureCurrentAuthContext(context);
    std::exception_ptr error;
    std::optional<T> result;
    try {
        result.emplace(co_await action());
    } catch (...) {
        error = std::current_exception();
    }
    const bool stale = self->authGeneration() != context.generation;
    if (!error) {
        if (!stale) {
            co_return std::move(*result);
        }
        if (onStale) {
            co_await onStale(std::move(*result));
        }
        throw TolvaneApiException::staleAuthContext();
    }
    if (stale) {
        throw TolvaneApiException::staleAuthContext();
    }
    try {
        std::rethrow_exception(error);
    } catch (const TolvaneApiException& apiError) {
        if (apiError.isUpdateRequired() && self->onUpdateRequired) {
            self->onUpdateRequired();
        }
        throw;
    }
}

template<typename T>
QCoro::Task<T> withGetRetryImpl(std::shared_ptr<TolvaneApi> self,
                                std::function<QCoro::Task<T>(VeskNetworkRoute)> attempt,
                                std::optional<qint64> deadline)
{
    for (int n = 1;; ++n) {
        const VeskNetworkRoute route = self->routeController().currentRoute();
        std::exception_ptr error;
        try {
            T result = co_await attempt(route);
            self->routeController().markSuccess(route);
            co_return result;
        } catch (...) {
            error = std::current_exception();
        }
        const bool retryable = self->isRetryableGetError(error);
        if (retryable) {
            self->routeController().markFailure(route);
        }
        const std::optional<qint64> remaining
            = deadline ? std::optional<qint64>(*deadline - self->monotonicNow()) : std::nullopt;
        if (n >= self->maxGetAttempts() || !retryable || (remaining && *remaining <= 0)) {
            std::rethrow_exception(error);
        }
        const qint64 jitter = retryJitterMicros(self->clock());
        qint64 delay = n * self->retryBaseDelayMicros() + jitter;
        if (const std::optional<qint64> server = self->serverRetryDelay(error); server && *server > delay) {
            delay = *server + jitter;
        }
        if (delay >= (remaining ? *remaining : self->requestTimeoutMicros())) {
            std::rethrow_exception(error);
        }
        co_await self->timers().sleep(delay);
    }
}

} // namespace detail

template<typename T>
QCoro::Task<T> TolvaneApi::runWithAuthContext(ApiAuthContext context, std::function<QCoro::Task<T>()> action,
                                              std::function<QCoro::Task<void>(T)> onStale)
{
    return detail::runWithAuthContextImpl<T>(shared_from_this(), std::move(context), std::move(action),
                                             std::move(onStale));
}

template<typename T>
QCoro::Task<T> TolvaneApi::withGetRetry(std::function<QCoro::Task<T>(VeskNetworkRoute)> attempt,
                                        std::optional<qint64> deadlineMicros)
{
    return detail::withGetRetryImpl<T>(shared_from_this(), std::move(attempt), deadlineMicros);
}

} // namespace vesk
