#pragma once

#include "core/util/async/relay.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace vesk {

namespace detail {

// Counts the tasks still running and keeps the first error in time.
class AllBarrier {
public:
    explicit AllBarrier(std::size_t count);

    void arrive(std::exception_ptr error);
    [[nodiscard]] QCoro::Task<void> wait() const;
    // Throws the first error, if any; only after wait() completed.
    void rethrowIfFailed() const;

private:
    std::shared_ptr<Completion<void>> m_all;
    std::exception_ptr m_firstError;
    std::size_t m_remaining;
};

template<typename T>
struct AllState {
    explicit AllState(std::size_t count) : barrier(count), values(count) {}
    AllBarrier barrier;
    std::vector<std::optional<T>> values;
};

template<>
struct AllState<void> {
    explicit AllState(std::size_t count) : barrier(count) {}
    AllBarrier barrier;
};

template<typename T>
QCoro::Task<void> collectAt(QCoro::Task<T> task, std::shared_ptr<AllState<T>> state, [[maybe_unused]] std::size_t index)
{
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            state->values[index].emplace(co_await task);
        }
    } catch (...) {
        error = std::current_exception();
    }
    state->barrier.arrive(error);
}

} // namespace detail

// Awaits every task and gives their values in the tasks' order. It always
// waits for all of them; when some failed it then rethrows the error that
// came first in time (later ones are dropped). No tasks: done at once.
template<typename T>
    requires(!std::is_void_v<T>)
[[nodiscard]] QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    auto state = std::make_shared<detail::AllState<T>>(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        detail::collectAt(std::move(tasks[i]), state, i);
    }
    co_await state->barrier.wait();
    state->barrier.rethrowIfFailed();
    std::vector<T> values;
    values.reserve(state->values.size());
    for (auto& value : state->values) {
        values.push_back(std::move(*value));
    }
    co_return values;
}

// The void form: waits for all, then rethrows the first error in time.
[[nodiscard]] QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks);

} // namespace vesk
