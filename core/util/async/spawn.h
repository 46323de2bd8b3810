#pragma once

#include "core/util/async/async_runtime.h"

#include <qcoro/qcorotask.h>

#include <concepts>
#include <memory>
#include <type_traits>

namespace vesk {

namespace detail {

template<typename T>
QCoro::Task<void> driveSpawned(std::weak_ptr<SpawnHookSlot> slot, QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        reportSpawnError(slot, std::current_exception());
    }
}

template<typename F>
QCoro::Task<void> driveSpawnedCallable(std::weak_ptr<SpawnHookSlot> slot, F callable)
{
    // The callable lives in this frame until its task ends.
    try {
        co_await callable();
    } catch (...) {
        reportSpawnError(slot, std::current_exception());
    }
}

template<typename T>
struct IsTask : std::false_type {};
template<typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};

} // namespace detail

// Fire and forget: runs `task` to its end and hands any exception that
// escapes it (other than CancelledError) to the runtime's error hook.
template<typename T>
void spawn(const AsyncRuntime& runtime, QCoro::Task<T> task)
{
    detail::driveSpawned(runtime.errorSlot(), std::move(task));
}

// Calls `callable` (returning a QCoro::Task) and drives its task like the
// overload above; an exception thrown by the call itself is reported too.
// The callable, with its captures, stays alive until the task has ended.
template<typename F>
    requires std::invocable<F&> && detail::IsTask<std::invoke_result_t<F&>>::value
void spawn(const AsyncRuntime& runtime, F callable)
{
    detail::driveSpawnedCallable(runtime.errorSlot(), std::move(callable));
}

} // namespace vesk
