#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vesk::video_editor {

// What a job's work hands back: success with the produced files (inside the
// job's work directory) and their sizes, or a failure text in English that
// reaches the caller as "video_editor_failed".
struct JobResult {
    bool success = false;
    QString errorMessage;
    std::int64_t durationMs = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Video samples an export wrote; 0 for the other work.
    std::uint64_t videoSamples = 0;
    QStringList paths;
};

} // namespace vesk::video_editor
