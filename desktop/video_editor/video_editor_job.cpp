#include "desktop/video_editor/video_editor_job.h"

#include "desktop/video_editor/video_editor_operations.h"
#include "desktop/video_editor/video_editor_paths.h"
#include "desktop/video_editor/work_directory.h"

#include <QFile>

#include <optional>

#include <sys/stat.h>

namespace vesk::video_editor {

VideoEditorOperations::~VideoEditorOperations() = default;

namespace {

// A produced file is handed to the caller only when it lies directly in the
// work directory, is a regular file of its own (no link, which could point
// anywhere) with bytes in it, and its path travels as UTF-8.
bool isUsableOutput(const QString& path, const QString& workDirectory)
{
    if (!samePath(parentPath(path), workDirectory) || QString::fromUtf8(path.toUtf8()) != path) {
        return false;
    }
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

JobResult runWork(VideoEditorOperations& operations, VideoEditorJob& job, const VerifiedSource& source)
{
    const QString output = job.workDirectory + QStringLiteral("/output.mp4");
    switch (job.kind) {
    case JobKind::Thumbnails:
        return operations.generateThumbnails(source, job.workDirectory, job.thumbnailCount, job.cancelled);
    case JobKind::Export:
        if (!job.inputPaths.isEmpty()) {
            return operations.saveRecording(source, job.inputPaths, output, job.cancelled, job.options.videoNote);
        }
        return operations.exportVideo(source, output, job.options, job.cancelled);
    }
    return {};
}

void failWith(JobResult& result, const char* message)
{
    result.success = false;
    result.errorMessage = QString::fromLatin1(message);
}

} // namespace

void runVideoEditorJob(std::shared_ptr<VideoEditorJobState> state, std::shared_ptr<VideoEditorJob> job)
{
    try {
        if (!job->cancelled.load()) {
            std::optional<VerifiedSource> source = openVerifiedSource(job->inputPath);
            if (!source) {
                failWith(job->result, job_messages::kSourceUnavailable);
            } else {
                job->inputPath = source->path;
                job->workDirectory = createWorkDirectory();
                if (job->workDirectory.isEmpty()) {
                    failWith(job->result, job_messages::kNoWorkDirectory);
                } else {
                    job->result = runWork(*state->operations, *job, *source);
                }
            }
            if (job->result.success) {
                bool usable = !job->result.paths.isEmpty();
                for (const QString& path : std::as_const(job->result.paths)) {
                    usable = usable && isUsableOutput(path, job->workDirectory);
                }
                if (!usable) {
                    failWith(job->result, job_messages::kNoUsableFile);
                }
            }
            // The source descriptor closes here, before any removal.
        }
    } catch (...) {
        failWith(job->result, job_messages::kProcessingFailed);
    }
    if (job->cancelled.load() || !job->result.success) {
        removeWorkDirectory(job->workDirectory);
        job->workDirectoryRemoved = true;
    }
    publishFinishedJob(*state, job);
}

void publishFinishedJob(VideoEditorJobState& state, const std::shared_ptr<VideoEditorJob>& job)
{
    std::unique_lock lock(state.mutex);
    if (!state.accepting) {
        lock.unlock();
        removeWorkDirectory(job->workDirectory);
        return;
    }
    state.finishedJobs.push_back(job);
    if (state.wakeUp) {
        state.wakeUp();
    }
}

} // namespace vesk::video_editor
