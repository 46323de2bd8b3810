#include "core/util/clock.h"

#include "core/util/errors.h"

#include <algorithm>
#include <ctime>

namespace vesk {

namespace {

qint64 readClock(clockid_t id) noexcept
{
    timespec ts{};
    ::clock_gettime(id, &ts);
    return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

} // namespace

Clock::~Clock() = default;

Instant SystemClock::now() const
{
    return Instant::fromMicros(readClock(CLOCK_REALTIME));
}

qint64 SystemClock::monotonicMicros() const
{
    return readClock(CLOCK_MONOTONIC);
}

Clock& SystemClock::system()
{
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(Instant start, qint64 monotonicStart)
    : m_wall(start.micros()), m_monotonic(monotonicStart)
{
}

FakeClock::~FakeClock() = default;

Instant FakeClock::now() const
{
    return Instant::fromMicros(m_wall.load());
}

qint64 FakeClock::monotonicMicros() const
{
    return m_monotonic.load();
}

void FakeClock::setNow(Instant now)
{
    m_wall.store(now.micros());
    notify();
}

void FakeClock::advance(qint64 micros)
{
    if (micros < 0) {
        throw ArgumentError(QStringLiteral("A clock cannot advance by a negative amount"));
    }
    m_wall.store(Instant::fromMicros(m_wall.load()).plusMicros(micros).micros());
    m_monotonic.store(Instant::fromMicros(m_monotonic.load()).plusMicros(micros).micros());
    notify();
}

void FakeClock::setMonotonic(qint64 micros)
{
    if (micros < m_monotonic.load()) {
        throw ArgumentError(QStringLiteral("Monotonic time cannot go backwards"));
    }
    m_monotonic.store(micros);
    notify();
}

FakeClock::ListenerId FakeClock::addAdvanceListener(std::function<void()> listener)
{
    const ListenerId id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::make_shared<std::function<void()>>(std::move(listener)));
    return id;
}

void FakeClock::removeAdvanceListener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void FakeClock::notify()
{
    // A snapshot, so listeners may add or remove listeners while we run;
    // one removed meanwhile is skipped.
    const auto snapshot = m_listeners;
    for (const auto& [id, listener] : snapshot) {
        const bool stillRegistered = std::any_of(m_listeners.begin(), m_listeners.end(),
                                                 [id = id](const auto& entry) { return entry.first == id; });
        if (stillRegistered) {
            (*listener)();
        }
    }
}

qint64 IncreasingMicros::next()
{
    const qint64 now = m_clock.now().micros();
    qint64 last = m_last.load();
    qint64 value = 0;
    do {
        value = now > last ? now : last + 1;
    } while (!m_last.compare_exchange_weak(last, value));
    return value;
}

} // namespace vesk
