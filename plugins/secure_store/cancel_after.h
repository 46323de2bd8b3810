#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

typedef struct _GCancellable GCancellable;

namespace vesk::secure_store {

// Cancels `cancellable` when `limit` passes before this object goes away:
// a blocking libsecret call made under it then returns instead of hanging
// on a bus or a keeper that does not answer.
class CancelAfter {
public:
    CancelAfter(GCancellable* cancellable, std::chrono::milliseconds limit);
    ~CancelAfter();
    CancelAfter(const CancelAfter&) = delete;
    CancelAfter& operator=(const CancelAfter&) = delete;

    [[nodiscard]] bool fired() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_watchdog;
};

} // namespace vesk::secure_store
