#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk::video_editor {

// A fixed set of threads that share out the rows of one task at a time.
// The calling thread takes rows too, so a pool of one runs everything in
// place. Rows are handed out one by one; the cancellation flag is read
// before each, and once it is seen set no participant starts another row.
class RowPool {
public:
    // participants: threads taking rows, the caller included (at least 1).
    // Threads that cannot be started leave a smaller pool.
    explicit RowPool(unsigned participants);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    [[nodiscard]] unsigned participants() const { return static_cast<unsigned>(m_workers.size()) + 1; }

    // Runs body(row, participant) for the rows 0 … rows − 1 and waits for
    // all of them. participant is below participants() and names the
    // thread's own scratch space. False when the flag was seen set.
    bool run(std::uint32_t rows, const std::atomic<bool>& cancelled,
             const std::function<void(std::uint32_t row, unsigned participant)>& body);

private:
    void work(unsigned participant);
    void takeRows(unsigned participant);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::uint64_t m_generation = 0;
    unsigned m_busy = 0;
    bool m_stopping = false;

    // The current task, set under the mutex before a generation starts.
    std::uint32_t m_rows = 0;
    const std::atomic<bool>* m_cancelled = nullptr;
    const std::function<void(std::uint32_t, unsigned)>* m_body = nullptr;
    std::atomic<std::uint32_t> m_nextRow{0};
    std::atomic<bool> m_sawCancel{false};
};

} // namespace vesk::video_editor
