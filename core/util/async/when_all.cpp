#include "core/util/async/when_all.h"

namespace vesk {

namespace detail {

AllBarrier::AllBarrier(std::size_t count)
    : m_all(std::make_shared<Completion<void>>()), m_remaining(count)
{
    if (m_remaining == 0) {
        m_all->succeed();
    }
}

void AllBarrier::arrive(std::exception_ptr error)
{
    Q_ASSERT(m_remaining > 0);
    if (error && !m_firstError) {
        m_firstError = std::move(error);
    }
    if (--m_remaining == 0) {
        m_all->succeed();
    }
}

QCoro::Task<void> AllBarrier::wait() const
{
    return awaitCompletion(m_all);
}

void AllBarrier::rethrowIfFailed() const
{
    if (m_firstError) {
        std::rethrow_exception(m_firstError);
    }
}

} // namespace detail

QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks)
{
    auto state = std::make_shared<detail::AllState<void>>(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        detail::collectAt(std::move(tasks[i]), state, i);
    }
    co_await state->barrier.wait();
    state->barrier.rethrowIfFailed();
}

} // namespace vesk
