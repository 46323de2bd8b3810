#include "core/live/donor_speech_cancellation.h"

#include <map>
#include <vector>

namespace vesk {

struct DonorSpeechCancellation::State {
    std::map<CallbackId, std::function<void()>> callbacks;
    CallbackId nextId = 1;
    bool cancelled = false;
};

DonorSpeechCancellation::DonorSpeechCancellation() : m_state(std::make_shared<State>()) {}

bool DonorSpeechCancellation::isCancelled() const noexcept
{
    return m_state->cancelled;
}

void DonorSpeechCancellation::cancel()
{
    const std::shared_ptr<State> state = m_state;
    if (state->cancelled) {
        return;
    }
    state->cancelled = true;
    // A callback may add or remove others while this runs.
    std::vector<std::function<void()>> snapshot;
    snapshot.reserve(state->callbacks.size());
    for (auto& entry : state->callbacks) {
        snapshot.push_back(std::move(entry.second));
    }
    state->callbacks.clear();
    for (const auto& callback : snapshot) {
        if (callback) {
            callback();
        }
    }
}

DonorSpeechCancellation::CallbackId DonorSpeechCancellation::add(std::function<void()> callback)
{
    if (m_state->cancelled) {
        if (callback) {
            callback();
        }
        return 0;
    }
    const CallbackId id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return id;
}

void DonorSpeechCancellation::remove(CallbackId id)
{
    m_state->callbacks.erase(id);
}

std::size_t DonorSpeechCancellation::callbackCount() const noexcept
{
    return m_state->callbacks.size();
}

} // namespace vesk
