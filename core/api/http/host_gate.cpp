#include "core/api/http/host_gate.h"

#include <algorithm>

namespace vesk {

HostGate::HostGate(int limitPerHost) : m_state(std::make_shared<State>())
{
    m_state->limit = std::max(1, limitPerHost);
}

HostGate::~HostGate()
{
    // Waiters hold no reference to the state: fail them so none hangs.
    fail(std::make_exception_ptr(std::runtime_error("host gate destroyed")));
}

void HostGate::State::release(const QString& key)
{
    auto queue = waiting.find(key);
    // Hand the slot straight to the next waiter, so the count never drops
    // below what is really in use and nobody can jump the queue.
    while (queue != waiting.end() && !queue->empty()) {
        std::shared_ptr<Waiter> next = queue->front();
        queue->pop_front();
        if (queue->empty()) {
            waiting.erase(queue);
        }
        if (next->ready.complete()) {
            return;
        }
        queue = waiting.find(key);
    }
    auto count = active.find(key);
    if (count != active.end() && --*count <= 0) {
        active.erase(count);
    }
}

QCoro::Task<std::shared_ptr<HostGate::Slot>> HostGate::acquire(QString key)
{
    std::shared_ptr<State> state = m_state;
    if (state->failure) {
        std::rethrow_exception(state->failure);
    }
    int& count = state->active[key];
    if (count < state->limit) {
        ++count;
        co_return std::make_shared<Slot>(state, key);
    }
    auto waiter = std::make_shared<Waiter>();
    state->waiting[key].push_back(waiter);
    std::weak_ptr<State> weak = state;
    state.reset();
    // The slot was handed over by release(); the count already includes it.
    co_await waiter->ready.wait();
    co_return std::make_shared<Slot>(weak, key);
}

void HostGate::fail(std::exception_ptr error)
{
    m_state->failure = error;
    auto waiting = std::move(m_state->waiting);
    m_state->waiting.clear();
    for (auto& queue : waiting) {
        for (const auto& waiter : queue) {
            waiter->ready.fail(error);
        }
    }
}

int HostGate::active(const QString& key) const
{
    return m_state->active.value(key, 0);
}

HostGate::Slot::~Slot()
{
    if (auto state = m_state.lock()) {
        state->release(m_key);
    }
}

} // namespace vesk
