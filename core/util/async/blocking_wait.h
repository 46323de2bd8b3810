#pragma once

#include "core/util/async/relay.h"

#include <memory>
#include <type_traits>

namespace vesk {

namespace detail {
// Runs a nested event loop until `done` is set.
void spinUntilDone(const std::shared_ptr<CompletionBase>& done);
} // namespace detail

// Runs a nested event loop until `task` ends, then gives its value or
// rethrows its error. For tests and entry points only. QCoro 0.8's own
// waitFor never returns when the task throws.
template<typename T>
T blockingWait(QCoro::Task<T> task)
{
    auto result = std::make_shared<detail::Completion<T>>();
    detail::relayInto(std::move(task), result);
    detail::spinUntilDone(result);
    if constexpr (std::is_void_v<T>) {
        result->result();
    } else {
        return result->take();
    }
}

} // namespace vesk
