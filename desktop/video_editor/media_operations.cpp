#include "desktop/video_editor/media_operations.h"

#include "desktop/video_editor/export_video.h"
#include "desktop/video_editor/recording_join.h"
#include "desktop/video_editor/thumbnails.h"

namespace vesk::video_editor {

JobResult MediaOperations::exportVideo(const VerifiedSource& source, const QString& outputPath,
                                       const EditOptions& options, const std::atomic<bool>& cancelled)
{
    return ExportVideo(source, outputPath, options, cancelled);
}

JobResult MediaOperations::generateThumbnails(const VerifiedSource& source, const QString& workDirectory,
                                              std::uint32_t count, const std::atomic<bool>& cancelled)
{
    return GenerateThumbnails(source, workDirectory, count, cancelled);
}

JobResult MediaOperations::saveRecording(const VerifiedSource& /*source*/, const QStringList& segments,
                                         const QString& outputPath, const std::atomic<bool>& cancelled,
                                         bool videoNote)
{
    return SaveRecording(segments, outputPath, cancelled, videoNote);
}

} // namespace vesk::video_editor
