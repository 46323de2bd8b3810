#include "core/util/async/blocking_wait.h"

#include <QEventLoop>

namespace vesk::detail {

namespace {

// Resumes when the slot is set, without looking at its outcome.
class DoneAwaiter {
public:
    explicit DoneAwaiter(std::shared_ptr<CompletionBase> done) : m_done(std::move(done)) {}
    [[nodiscard]] bool await_ready() const noexcept { return m_done->isDone(); }
    void await_suspend(std::coroutine_handle<> waiter) { m_done->addWaiter(waiter); }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<CompletionBase> m_done;
};

QCoro::Task<void> quitWhenDone(std::shared_ptr<CompletionBase> done, QEventLoop* loop)
{
    co_await DoneAwaiter(std::move(done));
    loop->quit();
}

} // namespace

void spinUntilDone(const std::shared_ptr<CompletionBase>& done)
{
    if (done->isDone()) {
        return;
    }
    QEventLoop loop;
    quitWhenDone(done, &loop);
    while (!done->isDone()) {
        loop.exec();
    }
}

} // namespace vesk::detail
