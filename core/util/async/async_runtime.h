#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace vesk {

namespace detail {
struct SpawnHookSlot;
// Hands an escaping exception to the hook, or logs it when the runtime or
// its hook is gone. CancelledError is not reported.
void reportSpawnError(const std::weak_ptr<SpawnHookSlot>& slot, std::exception_ptr error) noexcept;
} // namespace detail

// Where fire-and-forget work reports what escapes it. One per process root
// (the entry points create it and pass it down); tests make their own.
// Spawned work refers to it weakly, so it may outlive the runtime.
class AsyncRuntime {
public:
    using ErrorHook = std::function<void(std::exception_ptr)>;

    AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;
    ~AsyncRuntime();

    // Without a hook, errors are logged as critical messages. The hook runs
    // on the event loop and must not throw (a throw is logged).
    void setSpawnErrorHook(ErrorHook hook);

    [[nodiscard]] std::weak_ptr<detail::SpawnHookSlot> errorSlot() const { return m_slot; }

private:
    std::shared_ptr<detail::SpawnHookSlot> m_slot;
};

} // namespace vesk
