#pragma once

#include "desktop/video_editor/job_result.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace vesk::video_editor {

struct EditOptions;
struct VerifiedSource;

// The work a job does, called on the job's worker thread. Each reads its
// source through the verified descriptor, watches `cancelled` (read, never
// written) and answers a JobResult: on failure `errorMessage`, and the
// files it made, if any, in `paths`.
class VideoEditorOperations {
public:
    virtual ~VideoEditorOperations();

    // Encodes the edited source into outputPath ("output.mp4" in the work
    // directory).
    virtual JobResult exportVideo(const VerifiedSource& source, const QString& outputPath, const EditOptions& options,
                                  const std::atomic<bool>& cancelled) = 0;
    // Writes `count` pictures (1 to 24) into workDirectory.
    virtual JobResult generateThumbnails(const VerifiedSource& source, const QString& workDirectory,
                                         std::uint32_t count, const std::atomic<bool>& cancelled) = 0;
    // Joins the recording segments (the first of them is `source`) into
    // outputPath.
    virtual JobResult saveRecording(const VerifiedSource& source, const QStringList& segments,
                                    const QString& outputPath, const std::atomic<bool>& cancelled,
                                    bool videoNote) = 0;
};

} // namespace vesk::video_editor
