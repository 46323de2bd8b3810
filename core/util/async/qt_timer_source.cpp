#include "core/util/async/qt_timer_source.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimerEvent>
#include <QtDebug>

#include <exception>
#include <limits>
#include <unordered_map>

namespace vesk {

namespace {

constexpr qint64 kMaxIntervalMs = std::numeric_limits<int>::max();

class QtTicket;

} // namespace

// Receives the timer events of every pending ticket; tickets refer to it
// weakly, so they may outlive the source.
class QtTimerSource::Core final : public QObject {
public:
    ~Core() override { dropPending(); }
    void arm(const std::shared_ptr<QtTicket>& ticket);
    void disarm(int timerId)
    {
        killTimer(timerId);
        m_pending.erase(timerId);
    }
    // A callback may destroy the source: the core then goes only once its
    // own timer event has returned.
    static void release(Core* core);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // What never fired is dropped with the source.
    void dropPending();

    std::unordered_map<int, std::shared_ptr<QtTicket>> m_pending;
    bool m_dispatching = false;
};

namespace {

class QtTicket final : public detail::TimerTicket {
public:
    QtTicket(std::weak_ptr<QtTimerSource::Core> core, qint64 micros, std::function<void()> callback)
        : m_core(std::move(core))
        , m_deadline(Qt::PreciseTimer)
        , m_callback(std::move(callback))
    {
        const qint64 delay = std::max<qint64>(micros, 0);
        m_deadline.setPreciseRemainingTime(delay / 1'000'000, (delay % 1'000'000) * 1000, Qt::PreciseTimer);
    }

    void cancel() override
    {
        if (!m_callback) {
            return;
        }
        auto callback = std::exchange(m_callback, nullptr);
        if (auto core = m_core.lock(); core && m_timerId != 0) {
            core->disarm(std::exchange(m_timerId, 0));
        }
    }

    [[nodiscard]] bool isPending() const override { return static_cast<bool>(m_callback); }

    // Whole milliseconds left, rounded up.
    [[nodiscard]] qint64 remainingMs() const
    {
        const qint64 nanos = m_deadline.remainingTimeNSecs();
        return nanos <= 0 ? 0 : (nanos + 999'999) / 1'000'000;
    }

    void setTimerId(int id) noexcept { m_timerId = id; }
    std::function<void()> take()
    {
        m_timerId = 0;
        return std::exchange(m_callback, nullptr);
    }

private:
    std::weak_ptr<QtTimerSource::Core> m_core;
    QDeadlineTimer m_deadline;
    std::function<void()> m_callback;
    int m_timerId = 0;
};

} // namespace

void QtTimerSource::Core::arm(const std::shared_ptr<QtTicket>& ticket)
{
    const int id = startTimer(static_cast<int>(std::min(ticket->remainingMs(), kMaxIntervalMs)), Qt::PreciseTimer);
    ticket->setTimerId(id);
    m_pending.emplace(id, ticket);
}

void QtTimerSource::Core::timerEvent(QTimerEvent* event)
{
    const auto found = m_pending.find(event->timerId());
    if (found == m_pending.end()) {
        return;
    }
    auto ticket = found->second;
    disarm(event->timerId());
    if (ticket->remainingMs() > 0) {
        arm(ticket);
        return;
    }
    auto callback = ticket->take();
    m_dispatching = true;
    // An exception must not unwind through the event loop.
    try {
        callback();
    } catch (const std::exception& error) {
        qCritical("Timer callback threw: %s", error.what());
    } catch (...) {
        qCritical("Timer callback threw a non-standard exception");
    }
    m_dispatching = false;
}

void QtTimerSource::Core::release(Core* core)
{
    if (!core->m_dispatching) {
        delete core;
        return;
    }
    core->dropPending();
    core->deleteLater();
}

void QtTimerSource::Core::dropPending()
{
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, ticket] : pending) {
        killTimer(id);
        ticket->take();
    }
}

QtTimerSource::QtTimerSource() : m_core(new Core, &Core::release) {}

QtTimerSource::~QtTimerSource() = default;

TimerHandle QtTimerSource::schedule(qint64 micros, std::function<void()> callback)
{
    auto ticket = std::make_shared<QtTicket>(m_core, micros, std::move(callback));
    m_core->arm(ticket);
    return TimerHandle(ticket);
}

} // namespace vesk
