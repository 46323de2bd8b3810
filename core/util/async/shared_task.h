#pragma once

#include "core/util/async/relay.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace vesk {

namespace detail {

template<typename T, typename F>
QCoro::Task<void> runInto(std::shared_ptr<Completion<T>> out, F factory)
{
    // The factory lives in this frame until its task ends, so a capturing
    // lambda that is itself a coroutine stays valid.
    try {
        if constexpr (std::is_void_v<T>) {
            co_await factory();
            out->succeed();
        } else {
            out->succeed(co_await factory());
        }
    } catch (...) {
        out->fail(std::current_exception());
    }
}

} // namespace detail

// One running body, many awaiters. run(factory) joins the body that is
// still running (the new factory is dropped unused) or, when none runs,
// calls factory() to start one. Every caller of one body gets its value
// (a copy each) or its exception. Once the body has ended, the next run()
// starts a fresh one. The body keeps running when this object or every
// awaiter is gone; only its outcome is then dropped.
template<typename T>
class SharedTask {
public:
    // F: a callable returning QCoro::Task<T>.
    template<typename F>
    [[nodiscard]] QCoro::Task<T> run(F factory)
    {
        if (!isRunning()) {
            // Stored before the body starts, so a run() made from inside the
            // body's first synchronous step already sees it as running.
            m_current = std::make_shared<detail::Completion<T>>();
            detail::runInto(m_current, std::move(factory));
        }
        return detail::awaitCompletion(m_current);
    }

    [[nodiscard]] bool isRunning() const noexcept { return m_current && !m_current->isDone(); }

private:
    std::shared_ptr<detail::Completion<T>> m_current;
};

} // namespace vesk
