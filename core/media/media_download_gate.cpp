#include "core/media/media_download_gate.h"

#include <algorithm>

namespace vesk {

QCoro::Task<void> MediaDownloadGate::acquire(ForegroundTest isForeground)
{
    if (m_active < m_limit) {
        ++m_active;
        co_return;
    }
    auto turn = std::make_shared<OneShot<void>>();
    m_waiting.push_back({turn, std::move(isForeground)});
    co_await turn->wait();
}

void MediaDownloadGate::release()
{
    if (m_waiting.empty()) {
        --m_active;
        return;
    }
    auto chosen = std::find_if(m_waiting.begin(), m_waiting.end(),
                               [](const Waiter& waiter) { return !waiter.isForeground || waiter.isForeground(); });
    if (chosen == m_waiting.end()) {
        chosen = m_waiting.begin();
    }
    const std::shared_ptr<OneShot<void>> turn = chosen->turn;
    m_waiting.erase(chosen);
    // The slot passes straight on, so `active` stays.
    turn->complete();
}

} // namespace vesk
