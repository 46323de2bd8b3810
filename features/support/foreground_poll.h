#pragma once

#include "core/util/async/timer_source.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

class QObject;

namespace vesk {

class LifecycleService;

// A screen's poll: `tick` every interval while the application is resumed,
// and `resumed` each time it becomes resumed again. Without a life cycle
// the application counts as resumed. Both stop with the poll or its owner.
class ForegroundPoll {
public:
    ForegroundPoll() = default;
    ~ForegroundPoll();
    ForegroundPoll(const ForegroundPoll&) = delete;
    ForegroundPoll& operator=(const ForegroundPoll&) = delete;

    void start(QObject* owner, TimerSource& timers, LifecycleService* lifecycle, qint64 intervalMicros,
               std::function<void()> tick, std::function<void()> resumed);
    [[nodiscard]] bool foreground() const { return m_foreground; }

private:
    void schedule();
    void lifecycleChanged();

    QPointer<QObject> m_owner;
    TimerSource* m_timers = nullptr;
    QPointer<LifecycleService> m_lifecycle;
    qint64 m_interval = 0;
    std::function<void()> m_tick;
    std::function<void()> m_resumed;
    bool m_foreground = true;
    TimerHandle m_timer;
    QMetaObject::Connection m_connection;
};

} // namespace vesk
