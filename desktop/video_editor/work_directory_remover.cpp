#include "desktop/video_editor/work_directory_remover.h"

#include "desktop/video_editor/work_directory.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace vesk::video_editor {

struct WorkDirectoryRemover::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> paths;
    bool threadRunning = false;
    bool stopping = false;
};

namespace {

void runRemovals(const std::shared_ptr<WorkDirectoryRemover::Queue>& queue)
{
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&] { return !queue->paths.empty() || queue->stopping; });
        if (queue->paths.empty()) {
            break;
        }
        const QString path = std::move(queue->paths.front());
        queue->paths.pop_front();
        lock.unlock();
        try {
            removeWorkDirectory(path);
        } catch (...) {
            // A removal reports nothing.
        }
        lock.lock();
    }
    queue->threadRunning = false;
    queue->changed.notify_all();
}

} // namespace

WorkDirectoryRemover::WorkDirectoryRemover(std::chrono::milliseconds exitWait)
    : m_queue(std::make_shared<Queue>()), m_exitWait(exitWait)
{
}

WorkDirectoryRemover::~WorkDirectoryRemover()
{
    std::unique_lock lock(m_queue->mutex);
    m_queue->stopping = true;
    m_queue->changed.notify_all();
    m_queue->changed.wait_for(lock, m_exitWait, [this] { return !m_queue->threadRunning; });
}

void WorkDirectoryRemover::removeInBackground(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    const std::lock_guard lock(m_queue->mutex);
    if (!m_queue->threadRunning) {
        try {
            // Detached: the thread keeps the queue alive, and an exit that
            // waited long enough does not wait for it any further.
            std::thread(runRemovals, m_queue).detach();
        } catch (const std::system_error&) {
            return;
        }
        m_queue->threadRunning = true;
    }
    m_queue->paths.push_back(path);
    m_queue->changed.notify_all();
}

} // namespace vesk::video_editor
