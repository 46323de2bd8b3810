#include "core/util/async/fake_timer_source.h"

#include "core/util/clock.h"

#include <limits>
#include <map>
#include <utility>

namespace vesk {

namespace {

using QueueKey = std::pair<qint64, quint64>; // deadline, scheduling order

class FakeTicket;

} // namespace

struct FakeTimerSource::State {
    explicit State(FakeClock& c) : clock(c) {}
    FakeClock& clock;
    std::map<QueueKey, std::shared_ptr<FakeTicket>> queue;
    quint64 nextSequence = 0;
    bool firing = false;
};

namespace {

class FakeTicket final : public detail::TimerTicket {
public:
    FakeTicket(std::weak_ptr<FakeTimerSource::State> state, QueueKey key, std::function<void()> callback)
        : m_state(std::move(state)), m_key(key), m_callback(std::move(callback))
    {}

    void cancel() override
    {
        if (!m_callback) {
            return;
        }
        auto callback = std::exchange(m_callback, nullptr);
        if (auto state = m_state.lock()) {
            state->queue.erase(m_key);
        }
    }

    [[nodiscard]] bool isPending() const override { return static_cast<bool>(m_callback); }

    std::function<void()> take() { return std::exchange(m_callback, nullptr); }

private:
    std::weak_ptr<FakeTimerSource::State> m_state;
    QueueKey m_key;
    std::function<void()> m_callback;
};

qint64 saturatedDeadline(qint64 now, qint64 delay)
{
    if (delay <= 0) {
        return now;
    }
    return delay > std::numeric_limits<qint64>::max() - now ? std::numeric_limits<qint64>::max() : now + delay;
}

} // namespace

FakeTimerSource::FakeTimerSource(FakeClock& clock) : m_state(std::make_shared<State>(clock))
{
    m_listenerId = clock.addAdvanceListener([this] { fireDue(); });
}

FakeTimerSource::~FakeTimerSource()
{
    m_state->clock.removeAdvanceListener(m_listenerId);
    // What never fired is dropped; a pass in progress sees the empty queue.
    auto queue = std::exchange(m_state->queue, {});
    for (auto& [key, ticket] : queue) {
        ticket->take();
    }
}

TimerHandle FakeTimerSource::schedule(qint64 micros, std::function<void()> callback)
{
    const QueueKey key{saturatedDeadline(m_state->clock.monotonicMicros(), micros), m_state->nextSequence++};
    auto ticket = std::make_shared<FakeTicket>(m_state, key, std::move(callback));
    m_state->queue.emplace(key, ticket);
    return TimerHandle(ticket);
}

void FakeTimerSource::fireDue()
{
    // The outer pass picks up whatever a nested clock move made due.
    auto state = m_state;
    if (state->firing) {
        return;
    }
    state->firing = true;
    struct Reset {
        State& state;
        ~Reset() { state.firing = false; }
    } reset{*state};

    // Only the state is used below: a callback may destroy the source.
    while (!state->queue.empty()) {
        const auto first = state->queue.begin();
        if (first->first.first > state->clock.monotonicMicros()) {
            break;
        }
        auto ticket = std::move(first->second);
        state->queue.erase(first);
        auto callback = ticket->take();
        callback();
    }
}

int FakeTimerSource::pendingCount() const
{
    return static_cast<int>(m_state->queue.size());
}

std::optional<qint64> FakeTimerSource::nextDeadline() const
{
    if (m_state->queue.empty()) {
        return std::nullopt;
    }
    return m_state->queue.begin()->first.first;
}

} // namespace vesk
