#include "core/util/async/completion.h"

namespace vesk::detail {

CompletionBase::~CompletionBase() = default;

void CompletionBase::addWaiter(std::coroutine_handle<> waiter)
{
    Q_ASSERT(!m_done);
    m_waiters.push_back(waiter);
}

bool CompletionBase::fail(std::exception_ptr error)
{
    Q_ASSERT(error);
    if (m_done) {
        return false;
    }
    m_error = std::move(error);
    finish();
    return true;
}

void CompletionBase::finish()
{
    m_done = true;
    auto waiters = std::exchange(m_waiters, {});
    for (auto waiter : waiters) {
        waiter.resume();
    }
}

void CompletionBase::rethrowIfFailed() const
{
    Q_ASSERT(m_done);
    if (m_error) {
        std::rethrow_exception(m_error);
    }
}

bool Completion<void>::succeed()
{
    if (isDone()) {
        return false;
    }
    finish();
    return true;
}

} // namespace vesk::detail
