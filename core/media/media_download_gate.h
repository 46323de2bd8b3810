#pragma once

#include "core/util/async/one_shot.h"

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vesk {

// At most `limit` media transfers at once. Waiters go in arrival order,
// except that a free slot goes to the first waiter whose foreground test
// does not answer false (someone is looking at that media) before waiters
// that only prefetch; when all of them only prefetch, to the first. A slot
// is released however the task ends.
class MediaDownloadGate {
public:
    explicit MediaDownloadGate(int limit) : m_limit(limit) {}
    MediaDownloadGate(const MediaDownloadGate&) = delete;
    MediaDownloadGate& operator=(const MediaDownloadGate&) = delete;

    // No test counts as foreground.
    using ForegroundTest = std::function<bool()>;

    template<typename T>
    [[nodiscard]] QCoro::Task<T> run(std::function<QCoro::Task<T>()> task, ForegroundTest isForeground = {})
    {
        QCoro::Task<void> slot = acquire(std::move(isForeground));
        co_await std::move(slot);
        Slot held(*this);
        QCoro::Task<T> running = task();
        co_return co_await std::move(running);
    }

    [[nodiscard]] QCoro::Task<void> acquire(ForegroundTest isForeground);
    void release();

    [[nodiscard]] int limit() const noexcept { return m_limit; }
    [[nodiscard]] int active() const noexcept { return m_active; }
    [[nodiscard]] int waiting() const noexcept { return int(m_waiting.size()); }

private:
    struct Slot {
        explicit Slot(MediaDownloadGate& gate) : gate(gate) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { gate.release(); }
        MediaDownloadGate& gate;
    };
    struct Waiter {
        std::shared_ptr<OneShot<void>> turn;
        ForegroundTest isForeground;
    };

    int m_limit;
    int m_active = 0;
    std::deque<Waiter> m_waiting;
};

} // namespace vesk
