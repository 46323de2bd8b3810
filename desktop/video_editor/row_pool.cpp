#include "desktop/video_editor/row_pool.h"

#include <system_error>

namespace vesk::video_editor {

RowPool::RowPool(unsigned participants)
{
    for (unsigned i = 1; i < participants; ++i) {
        try {
            m_workers.emplace_back([this, i] { work(i); });
        } catch (const std::system_error&) {
            break; // fewer threads still render every row
        }
    }
}

RowPool::~RowPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) {
        worker.join();
    }
}

bool RowPool::run(std::uint32_t rows, const std::atomic<bool>& cancelled,
                  const std::function<void(std::uint32_t, unsigned)>& body)
{
    {
        std::lock_guard lock(m_mutex);
        m_rows = rows;
        m_cancelled = &cancelled;
        m_body = &body;
        m_nextRow.store(0, std::memory_order_relaxed);
        m_sawCancel.store(false, std::memory_order_relaxed);
        m_busy = static_cast<unsigned>(m_workers.size());
        ++m_generation;
    }
    m_wake.notify_all();
    takeRows(0);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_body = nullptr;
    m_cancelled = nullptr;
    return !m_sawCancel.load(std::memory_order_relaxed);
}

void RowPool::work(unsigned participant)
{
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping) {
                return;
            }
            seen = m_generation;
        }
        takeRows(participant);
        {
            std::lock_guard lock(m_mutex);
            --m_busy;
        }
        m_done.notify_one();
    }
}

void RowPool::takeRows(unsigned participant)
{
    for (;;) {
        if (m_cancelled->load(std::memory_order_acquire)) {
            m_sawCancel.store(true, std::memory_order_relaxed);
            return;
        }
        const std::uint32_t row = m_nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= m_rows) {
            return;
        }
        (*m_body)(row, participant);
    }
}

} // namespace vesk::video_editor
