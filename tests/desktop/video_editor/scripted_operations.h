#pragma once

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/video_editor_operations.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace vesk::video_editor::test {

// What a job's work was asked to do.
struct WorkCall {
    enum class Kind { Export, Thumbnails, Recording } kind = Kind::Export;
    QString sourcePath;
    // The first bytes read through the source descriptor.
    QByteArray sourceBytes;
    // The output file (export, recording) or the work directory (thumbnails).
    QString target;
    QString workDirectory;
    QStringList segments;
    EditOptions options;
    std::uint32_t count = 0;
    bool videoNote = false;
};

// Work operations driven by the test: each call is recorded, may wait at a
// latch until the test opens it (or the job is cancelled), and then runs the
// script, which by default writes the files a real operation would.
class ScriptedOperations : public VideoEditorOperations {
public:
    using Script = std::function<JobResult(const WorkCall& call)>;

    JobResult exportVideo(const VerifiedSource& source, const QString& outputPath, const EditOptions& options,
                          const std::atomic<bool>& cancelled) override;
    JobResult generateThumbnails(const VerifiedSource& source, const QString& workDirectory, std::uint32_t count,
                                 const std::atomic<bool>& cancelled) override;
    JobResult saveRecording(const VerifiedSource& source, const QStringList& segments, const QString& outputPath,
                            const std::atomic<bool>& cancelled, bool videoNote) override;

    // Makes the next calls wait until open() (or their job is cancelled).
    void latch();
    void open();
    void setScript(Script script);

    [[nodiscard]] int started() const { return m_started.load(); }
    [[nodiscard]] int finished() const { return m_finished.load(); }
    // The latest call, once its work has begun.
    [[nodiscard]] std::optional<WorkCall> lastCall() const;

    // The default script: writes every target file with some bytes.
    static JobResult writeOutputs(const WorkCall& call);

private:
    JobResult run(WorkCall call, const VerifiedSource& source, const std::atomic<bool>& cancelled);

    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_latched = false;
    Script m_script = writeOutputs;
    std::optional<WorkCall> m_last;
    std::atomic<int> m_started{0};
    std::atomic<int> m_finished{0};
};

} // namespace vesk::video_editor::test
