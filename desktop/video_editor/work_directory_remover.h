#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace vesk::video_editor {

// Removes work directories one after another on a thread of its own, so
// the window thread never waits on the file system. Its destructor waits
// for what is queued for at most `exitWait` (decoded user media should not
// outlive a normal exit), then leaves the rest to the thread.
class WorkDirectoryRemover {
public:
    explicit WorkDirectoryRemover(std::chrono::milliseconds exitWait = std::chrono::seconds(3));
    ~WorkDirectoryRemover();
    WorkDirectoryRemover(const WorkDirectoryRemover&) = delete;
    WorkDirectoryRemover& operator=(const WorkDirectoryRemover&) = delete;

    // Queues removeWorkDirectory(path). An empty path is ignored; when no
    // thread can be started the path is dropped and nothing is deleted.
    void removeInBackground(const QString& path);

    struct Queue;

private:
    std::shared_ptr<Queue> m_queue;
    std::chrono::milliseconds m_exitWait;
};

} // namespace vesk::video_editor
