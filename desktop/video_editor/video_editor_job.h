#pragma once

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/job_result.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vesk::video_editor {

class VideoEditorOperations;

enum class JobKind : std::uint32_t { Export = 0, Thumbnails = 1 };

// One job, shared by its request entry, its worker, the finished queue and a
// cleanup thread. The window thread writes only `cancelled`; the worker
// writes the rest before it publishes the job, and the window thread reads
// them only after taking the job from the queue (the queue's mutex orders
// the two).
struct VideoEditorJob {
    QString requestId;
    JobKind kind = JobKind::Export;
    // Replaced by the verified final path when the worker opens the source.
    QString inputPath;
    // Recording segments; empty otherwise.
    QStringList inputPaths;
    EditOptions options;
    std::uint32_t thumbnailCount = 12;
    std::atomic<bool> cancelled{false};
    QString workDirectory;
    JobResult result;
    bool workDirectoryRemoved = false;
};

// What the window thread and every worker share; workers keep it alive past
// the channel's end. The mutex guards `wakeUp`, `accepting` and
// `finishedJobs` only, and is never held during media work.
struct VideoEditorJobState {
    explicit VideoEditorJobState(std::shared_ptr<VideoEditorOperations> work) : operations(std::move(work)) {}

    const std::shared_ptr<VideoEditorOperations> operations;

    std::mutex mutex;
    // Asks the window thread to deliver, without waiting; called with the
    // mutex held. Empty without a dispatcher and after shutdown.
    std::function<void()> wakeUp;
    bool accepting = true;
    std::deque<std::shared_ptr<VideoEditorJob>> finishedJobs;
};

// The body of a job's worker thread: opens and checks the source, makes the
// work directory, runs the work, checks what it produced, removes the
// directory of a failed or cancelled job and publishes the job.
void runVideoEditorJob(std::shared_ptr<VideoEditorJobState> state, std::shared_ptr<VideoEditorJob> job);

// Hands a finished job to the window thread; after shutdown it deletes the
// job's work directory on the calling thread instead.
void publishFinishedJob(VideoEditorJobState& state, const std::shared_ptr<VideoEditorJob>& job);

// The failure texts of a job.
namespace job_messages {
inline constexpr const char* kSourceUnavailable = "Video source must be an available local file";
inline constexpr const char* kNoWorkDirectory = "Cannot create video editor temporary directory";
inline constexpr const char* kNoUsableFile = "Video editor produced no usable file";
inline constexpr const char* kProcessingFailed = "Windows could not process this video";
} // namespace job_messages

} // namespace vesk::video_editor
