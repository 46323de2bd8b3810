#include "plugins/secure_store/cancel_after.h"

#include <gio/gio.h>

#include <algorithm>

namespace vesk::secure_store {

void CallCancellations::cancelAll()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    for (GCancellable* cancellable : m_running) {
        g_cancellable_cancel(cancellable);
    }
}

bool CallCancellations::cancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void CallCancellations::add(GCancellable* cancellable)
{
    const std::lock_guard lock(m_mutex);
    if (m_cancelled) {
        g_cancellable_cancel(cancellable);
    }
    m_running.push_back(cancellable);
}

void CallCancellations::remove(GCancellable* cancellable)
{
    const std::lock_guard lock(m_mutex);
    m_running.erase(std::remove(m_running.begin(), m_running.end(), cancellable), m_running.end());
}

CancelAfter::CancelAfter(GCancellable* cancellable, std::chrono::milliseconds limit, CallCancellations* quit)
    : m_cancellable(cancellable), m_quit(quit)
{
    if (m_quit) {
        m_quit->add(cancellable);
    }
    m_watchdog = std::thread([this, cancellable, limit] {
        std::unique_lock lock(m_mutex);
        if (!m_wake.wait_for(lock, limit, [this] { return m_done; })) {
            m_fired = true;
            g_cancellable_cancel(cancellable);
        }
    });
}

CancelAfter::~CancelAfter()
{
    if (m_quit) {
        m_quit->remove(m_cancellable);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_one();
    m_watchdog.join();
}

bool CancelAfter::fired() const
{
    const std::lock_guard lock(m_mutex);
    return m_fired;
}

} // namespace vesk::secure_store
