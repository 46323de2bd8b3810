#pragma once

#include "core/util/async/relay.h"

#include <concepts>
#include <exception>
#include <memory>
#include <type_traits>

namespace vesk {

// A result that is set once: the first complete() or fail() wins and later
// ones are ignored (they answer false). Any number of callers may wait(),
// before or after the result is set; each gets the value or the error.
// Copies share one result. Waiters resume inside the call that sets it.
// A OneShot that is never set never resumes its waiters: bound such waits
// with withTimeout or a cancellation token.
template<typename T = void>
class OneShot {
public:
    OneShot() : m_state(std::make_shared<detail::Completion<T>>()) {}

    template<typename U>
        requires std::constructible_from<T, U>
    bool complete(U&& value)
    {
        auto state = m_state;
        return state->succeed(std::forward<U>(value));
    }

    bool complete()
        requires std::is_void_v<T>
    {
        auto state = m_state;
        return state->succeed();
    }

    // `error` must not be null.
    bool fail(std::exception_ptr error)
    {
        auto state = m_state;
        return state->fail(std::move(error));
    }

    [[nodiscard]] bool isCompleted() const noexcept { return m_state->isDone(); }

    // The task holds the shared result, so it may outlive this handle.
    [[nodiscard]] QCoro::Task<T> wait() const { return detail::awaitCompletion(m_state); }

private:
    std::shared_ptr<detail::Completion<T>> m_state;
};

} // namespace vesk
