#pragma once

#include "core/state/failure_text.h"
#include "tests/support/wait_until.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vesk::test {

// A task started now whose outcome a test can look at while it waits for
// other things to happen.
template<typename T>
class Running {
public:
    explicit Running(QCoro::Task<T> task) : m_state(std::make_shared<State>())
    {
        drive(std::move(task), m_state);
    }

    [[nodiscard]] bool done() const { return m_state->done; }
    // Runs the event loop until the task ended (false when it did not in time).
    bool finish(std::chrono::milliseconds limit = std::chrono::seconds(20)) const
    {
        const auto state = m_state;
        return waitUntil([state] { return state->done; }, limit);
    }
    [[nodiscard]] bool failed() const { return m_state->failure != nullptr; }
    // "" when it succeeded.
    [[nodiscard]] QString failure() const { return failureText(m_state->failure); }
    // The value of a task that succeeded.
    template<typename U = T>
        requires(!std::is_void_v<U>)
    [[nodiscard]] U value() const
    {
        return *m_state->value;
    }

private:
    struct Empty {};
    struct State {
        bool done = false;
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<T>, Empty, T>> value;
    };

    static QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
};

} // namespace vesk::test
