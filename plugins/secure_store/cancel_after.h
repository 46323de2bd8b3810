#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _GCancellable GCancellable;

namespace vesk::secure_store {

// The keeper calls running now, all ended at once when the program quits,
// and every later one ended as it starts. Any thread.
class CallCancellations {
public:
    void cancelAll();
    [[nodiscard]] bool cancelled() const;

private:
    friend class CancelAfter;
    void add(GCancellable* cancellable);
    void remove(GCancellable* cancellable);

    mutable std::mutex m_mutex;
    std::vector<GCancellable*> m_running;
    bool m_cancelled = false;
};

// Cancels `cancellable` when `limit` passes before this object goes away,
// or when `quit` is cancelled: a blocking libsecret call made under it then
// returns instead of hanging on a bus, a keeper that does not answer or a
// password prompt nobody answers.
class CancelAfter {
public:
    CancelAfter(GCancellable* cancellable, std::chrono::milliseconds limit, CallCancellations* quit = nullptr);
    ~CancelAfter();
    CancelAfter(const CancelAfter&) = delete;
    CancelAfter& operator=(const CancelAfter&) = delete;

    [[nodiscard]] bool fired() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    GCancellable* m_cancellable;
    CallCancellations* m_quit;
    std::thread m_watchdog;
};

} // namespace vesk::secure_store
