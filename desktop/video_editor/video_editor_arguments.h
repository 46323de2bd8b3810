#pragma once

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/video_editor_job.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <variant>

namespace vesk::video_editor {

// The request identifier of a call: 1 to 128 of A–Z, a–z, 0–9, ".", "_",
// ":" and "-", under "requestId" of a map argument. None otherwise.
[[nodiscard]] std::optional<QString> requestIdOf(const QVariant& argument);

// What a job call asks for, once its arguments passed every check.
struct JobArguments {
    QString inputPath;
    QStringList inputPaths;
    EditOptions options;
    std::uint32_t thumbnailCount = 12;
};

// The refusal of a job call's arguments: the English message that goes
// with "invalid_argument".
struct ArgumentRefusal {
    const char* message;
};

// Checks, in this order, "inputPath", "inputPaths" (export only), the 32
// numeric and 4 boolean options and "count". Nothing is converted before its
// check, so a huge or mistyped value costs no more than its check.
[[nodiscard]] std::variant<JobArguments, ArgumentRefusal> readJobArguments(JobKind kind, const QVariantMap& map);

namespace argument_messages {
inline constexpr const char* kRequestId = "A unique requestId is required";
inline constexpr const char* kRequestIdInUse = "requestId is already in use";
inline constexpr const char* kInputPath = "An absolute local video path is required";
inline constexpr const char* kSegmentCount = "Recording requires 2 to 64 local segments";
inline constexpr const char* kSegmentPath = "Local recording segments required";
inline constexpr const char* kSegmentMismatch = "Recording source mismatch";
inline constexpr const char* kOptions = "Video options must be finite numbers and booleans";
inline constexpr const char* kCount = "Thumbnail count must be between 1 and 24";
} // namespace argument_messages

} // namespace vesk::video_editor
