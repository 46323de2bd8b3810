#pragma once

#include "core/util/async/relay.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vesk {

namespace detail {

template<typename T>
struct TaskValue;
template<typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

// Marks a job's end for the next one, however the job ends.
class ChainLink {
public:
    explicit ChainLink(std::shared_ptr<Completion<void>> done) : m_done(std::move(done)) {}
    ChainLink(ChainLink&&) noexcept = default;
    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;
    ChainLink& operator=(ChainLink&&) = delete;
    ~ChainLink()
    {
        if (m_done) {
            m_done->succeed();
        }
    }
    void release()
    {
        if (auto done = std::exchange(m_done, nullptr)) {
            done->succeed();
        }
    }

private:
    std::shared_ptr<Completion<void>> m_done;
};

template<typename R, typename F>
QCoro::Task<R> runAfter(std::shared_ptr<Completion<void>> previous, ChainLink link, F factory)
{
    co_await CompletionAwaiter<void>(std::move(previous));
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        try {
            co_await factory();
        } catch (...) {
            error = std::current_exception();
        }
        link.release();
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<R> value;
        try {
            value.emplace(co_await factory());
        } catch (...) {
            error = std::current_exception();
        }
        link.release();
        if (error) {
            std::rethrow_exception(error);
        }
        co_return std::move(*value);
    }
}

} // namespace detail

// Runs submitted jobs one after another, in submission order. A job starts
// once every job before it has ended, successfully or not: a failure goes
// to that job's own caller and never stops the chain. A job submitted to
// an idle chain starts at once, inside run(). The next job is started before
// the ended job's outcome reaches its caller. Queued jobs still run when the
// chain object is gone.
class SerialChain {
public:
    SerialChain() = default;
    SerialChain(const SerialChain&) = delete;
    SerialChain& operator=(const SerialChain&) = delete;

    // F: a callable returning QCoro::Task<R>; it lives until its task ends.
    // The result gives the job's value or error.
    template<typename F>
    QCoro::Task<typename detail::TaskValue<std::invoke_result_t<F&>>::type> run(F factory)
    {
        using R = typename detail::TaskValue<std::invoke_result_t<F&>>::type;
        auto [previous, done] = enqueue();
        return detail::runAfter<R>(std::move(previous), detail::ChainLink(std::move(done)), std::move(factory));
    }

    // True when no submitted job is still waiting or running.
    [[nodiscard]] bool isIdle() const noexcept;

private:
    // The end of the last job, and the end of the one being added.
    std::pair<std::shared_ptr<detail::Completion<void>>, std::shared_ptr<detail::Completion<void>>> enqueue();

    std::shared_ptr<detail::Completion<void>> m_tail;
};

} // namespace vesk
