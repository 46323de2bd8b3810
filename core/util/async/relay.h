#pragma once

#include "core/util/async/completion.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>

namespace vesk::detail {

// Drives `task` to its end and hands the outcome to `out`. R is T, an
// optional of T, or bool for a void task (true once it finished).
template<typename T, typename R>
QCoro::Task<void> relayInto(QCoro::Task<T> task, std::shared_ptr<Completion<R>> out)
{
    try {
        if constexpr (std::is_void_v<T> && std::is_void_v<R>) {
            co_await task;
            out->succeed();
        } else if constexpr (std::is_void_v<T>) {
            co_await task;
            out->succeed(true);
        } else {
            out->succeed(co_await task);
        }
    } catch (...) {
        out->fail(std::current_exception());
    }
}

// Awaits `completion` as a task; `keep` (a timer, a connection, a
// registration) lives in the frame until the outcome is delivered.
template<typename T, typename... Keep>
QCoro::Task<T> awaitCompletion(std::shared_ptr<Completion<T>> completion, [[maybe_unused]] Keep... keep)
{
    if constexpr (std::is_void_v<T>) {
        co_await CompletionAwaiter<T>(std::move(completion));
    } else {
        co_return co_await CompletionAwaiter<T>(std::move(completion));
    }
}

} // namespace vesk::detail
