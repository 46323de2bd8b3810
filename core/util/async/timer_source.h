#pragma once

#include <qcoro/qcorotask.h>

#include <QtGlobal>

#include <functional>
#include <memory>

namespace vesk {

namespace detail {

// One scheduled callback, as its source keeps it.
class TimerTicket {
public:
    virtual ~TimerTicket();
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isPending() const = 0;
};

} // namespace detail

// Owns one scheduled callback: dropping the handle cancels it, unless it was
// detached. Cancelling after the source is gone is harmless.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerTicket> ticket);
    TimerHandle(TimerHandle&& other) noexcept;
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle();

    // The callback will not run after this.
    void cancel();
    // Lets the callback run although the handle goes away.
    void detach() noexcept;
    [[nodiscard]] bool isPending() const;

private:
    std::shared_ptr<detail::TimerTicket> m_ticket;
};

// Delays on a monotonic time line. Callbacks run on the source's thread,
// each at most once, never inside schedule() itself; a delay of zero or
// less means "as soon as possible". Callbacks must not throw.
class TimerSource {
public:
    TimerSource() = default;
    TimerSource(const TimerSource&) = delete;
    TimerSource& operator=(const TimerSource&) = delete;
    virtual ~TimerSource();

    [[nodiscard]] virtual TimerHandle schedule(qint64 micros, std::function<void()> callback) = 0;

    // Completes after `micros`. The source must outlive the wait: a source
    // destroyed first never resumes it.
    [[nodiscard]] QCoro::Task<void> sleep(qint64 micros);
};

} // namespace vesk
