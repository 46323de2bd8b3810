#include "tests/desktop/video_editor/scripted_operations.h"

#include "desktop/video_editor/work_directory.h"
#include "tests/support/test_files.h"

#include <QFileInfo>

#include <chrono>

#include <unistd.h>

namespace vesk::video_editor::test {

JobResult ScriptedOperations::writeOutputs(const WorkCall& call)
{
    JobResult result;
    result.success = true;
    result.durationMs = 1500;
    result.width = 640;
    result.height = 360;
    if (call.kind == WorkCall::Kind::Thumbnails) {
        for (std::uint32_t i = 0; i < call.count; ++i) {
            result.paths.append(vesk::test::writeFile(
                call.target + QStringLiteral("/thumb-%1.png").arg(i, 2, 10, QLatin1Char('0')), QByteArrayLiteral("png")));
        }
        return result;
    }
    result.paths.append(vesk::test::writeFile(call.target, QByteArrayLiteral("mp4 bytes")));
    return result;
}

JobResult ScriptedOperations::exportVideo(const VerifiedSource& source, const QString& outputPath,
                                          const EditOptions& options, const std::atomic<bool>& cancelled)
{
    WorkCall call;
    call.target = outputPath;
    call.options = options;
    return run(std::move(call), source, cancelled);
}

JobResult ScriptedOperations::generateThumbnails(const VerifiedSource& source, const QString& workDirectory,
                                                 std::uint32_t count, const std::atomic<bool>& cancelled)
{
    WorkCall call;
    call.kind = WorkCall::Kind::Thumbnails;
    call.target = workDirectory;
    call.count = count;
    return run(std::move(call), source, cancelled);
}

JobResult ScriptedOperations::saveRecording(const VerifiedSource& source, const QStringList& segments,
                                            const QString& outputPath, const std::atomic<bool>& cancelled,
                                            bool videoNote)
{
    WorkCall call;
    call.kind = WorkCall::Kind::Recording;
    call.target = outputPath;
    call.segments = segments;
    call.videoNote = videoNote;
    return run(std::move(call), source, cancelled);
}

JobResult ScriptedOperations::run(WorkCall call, const VerifiedSource& source, const std::atomic<bool>& cancelled)
{
    call.sourcePath = source.path;
    call.workDirectory = call.kind == WorkCall::Kind::Thumbnails ? call.target : QFileInfo(call.target).path();
    Script script;
    {
        std::unique_lock lock(m_mutex);
        m_last = call;
        m_started.fetch_add(1);
        // A cancelled job stops at its next check, as real work does.
        while (m_latched && !cancelled.load()) {
            m_opened.wait_for(lock, std::chrono::milliseconds(5));
        }
        script = m_script;
    }
    // Read after the latch, so a test can swap the name in between.
    QByteArray bytes(64, '\0');
    const ssize_t read = ::pread(source.fd.get(), bytes.data(), bytes.size(), 0);
    bytes.truncate(read > 0 ? read : 0);
    call.sourceBytes = bytes;
    {
        const std::lock_guard lock(m_mutex);
        m_last = call;
    }
    // Counted as finished even when the script throws.
    struct Finish {
        std::atomic<int>& finished;
        ~Finish() { finished.fetch_add(1); }
    } finish{m_finished};
    return script(call);
}

void ScriptedOperations::latch()
{
    const std::lock_guard lock(m_mutex);
    m_latched = true;
}

void ScriptedOperations::open()
{
    const std::lock_guard lock(m_mutex);
    m_latched = false;
    m_opened.notify_all();
}

void ScriptedOperations::setScript(Script script)
{
    const std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

std::optional<WorkCall> ScriptedOperations::lastCall() const
{
    const std::lock_guard lock(m_mutex);
    return m_last;
}

} // namespace vesk::video_editor::test
