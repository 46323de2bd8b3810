#include "plugins/secure_store/cancel_after.h"

#include <gio/gio.h>

namespace vesk::secure_store {

CancelAfter::CancelAfter(GCancellable* cancellable, std::chrono::milliseconds limit)
{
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
