#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace vesk {

// The cancellation token of one donor speech run. Copies share one token.
// Cancelling runs every registered callback once, in registration order;
// a callback added after that runs at once.
class DonorSpeechCancellation {
public:
    using CallbackId = quint64;

    DonorSpeechCancellation();

    [[nodiscard]] bool isCancelled() const noexcept;
    // Only the first call does anything.
    void cancel();
    // 0 when it ran at once (the token was already cancelled).
    CallbackId add(std::function<void()> callback);
    void remove(CallbackId id);

    [[nodiscard]] std::size_t callbackCount() const noexcept;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vesk
