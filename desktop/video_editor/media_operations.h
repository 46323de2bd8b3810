#pragma once

#include "desktop/video_editor/video_editor_operations.h"

namespace vesk::video_editor {

// The jobs' real work: the export, the thumbnails and the joining of
// recording segments, each decoding and encoding through FFmpeg on the
// job's worker thread.
class MediaOperations final : public VideoEditorOperations {
public:
    JobResult exportVideo(const VerifiedSource& source, const QString& outputPath, const EditOptions& options,
                          const std::atomic<bool>& cancelled) override;
    JobResult generateThumbnails(const VerifiedSource& source, const QString& workDirectory, std::uint32_t count,
                                 const std::atomic<bool>& cancelled) override;
    // Every segment, the first included, is opened and checked again by
    // the join itself.
    JobResult saveRecording(const VerifiedSource& source, const QStringList& segments, const QString& outputPath,
                            const std::atomic<bool>& cancelled, bool videoNote) override;
};

} // namespace vesk::video_editor
