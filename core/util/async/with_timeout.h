#pragma once

#include "core/util/async/relay.h"
#include "core/util/async/timeout_error.h"
#include "core/util/async/timer_source.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vesk {

namespace detail {
// Fails `race` with a TimeoutError when it runs.
[[nodiscard]] std::function<void()> timeoutFailure(std::weak_ptr<CompletionBase> race, qint64 micros, QString message);
} // namespace detail

// Waits for `task` at most `micros` (monotonic) and then throws TimeoutError
// with `message`. Only the wait stops: the work goes on, and its late outcome
// is dropped here (share it through SharedTask or OneShot when others still
// want it). A task that has already finished gives its outcome even when
// the limit is zero.
template<typename T>
[[nodiscard]] QCoro::Task<T> withTimeout(QCoro::Task<T> task, qint64 micros, TimerSource& timers, QString message = {})
{
    auto race = std::make_shared<detail::Completion<T>>();
    detail::relayInto(std::move(task), race);
    TimerHandle deadline;
    if (!race->isDone()) {
        deadline = timers.schedule(micros, detail::timeoutFailure(race, micros, std::move(message)));
    }
    return detail::awaitCompletion(std::move(race), std::move(deadline));
}

// The value, or none past the limit (for a void task: whether it finished).
template<typename T>
using TimedResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// As withTimeout, but the limit gives none instead of an error; the task's
// own errors still propagate.
template<typename T>
[[nodiscard]] QCoro::Task<TimedResult<T>> withTimeoutOrNone(QCoro::Task<T> task, qint64 micros, TimerSource& timers)
{
    auto race = std::make_shared<detail::Completion<TimedResult<T>>>();
    detail::relayInto(std::move(task), race);
    TimerHandle deadline;
    if (!race->isDone()) {
        deadline = timers.schedule(micros, [weak = std::weak_ptr(race)] {
            if (auto pending = weak.lock()) {
                pending->succeed(TimedResult<T>{});
            }
        });
    }
    return detail::awaitCompletion(std::move(race), std::move(deadline));
}

} // namespace vesk
