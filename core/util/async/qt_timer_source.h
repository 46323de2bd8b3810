#pragma once

#include "core/util/async/timer_source.h"

#include <memory>

namespace vesk {

// Timers of the thread's event loop (precise, monotonic). Delays are rounded
// up to whole milliseconds; long ones are re-armed until the deadline.
// Use it from the thread that created it.
class QtTimerSource final : public TimerSource {
public:
    QtTimerSource();
    ~QtTimerSource() override;

    [[nodiscard]] TimerHandle schedule(qint64 micros, std::function<void()> callback) override;

    class Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace vesk
