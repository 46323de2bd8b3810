#pragma once

#include "core/util/async/cancellation_token.h"
#include "core/util/async/relay.h"

#include <memory>

namespace vesk {

namespace detail {
// Fails `race` with the token's CancelledError when it runs.
[[nodiscard]] std::function<void()> cancellationFailure(std::weak_ptr<CompletionBase> race, CancellationToken token);
} // namespace detail

// Waits for `task` until `token` is cancelled, then throws CancelledError
// with the token's reason. As with withTimeout, only the wait stops.
template<typename T>
[[nodiscard]] QCoro::Task<T> withCancellation(QCoro::Task<T> task, CancellationToken token)
{
    auto race = std::make_shared<detail::Completion<T>>();
    detail::relayInto(std::move(task), race);
    CancellationRegistration registration;
    if (!race->isDone()) {
        registration = token.onCancelled(detail::cancellationFailure(race, token));
    }
    return detail::awaitCompletion(std::move(race), std::move(registration));
}

} // namespace vesk
