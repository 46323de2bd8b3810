#pragma once

#include "core/media/device_media_exporter.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class AppState;
class Clock;
class ContentMediaLease;
struct ContentMediaResponse;

// Saves the medium the user looks at into the device's downloads. A scoped
// content-media source is fetched whole, at its original size, with the
// account's authorisation, checked for status, type and length, copied into
// a private export folder and handed to the exporter; any other source (a
// local path, a "file:" URI, a trusted public URL) goes to the exporter as
// it is. None when the exporter saved nothing. Fails with StateError
// "Missing media account scope" (a scoped source without a state),
// "media_export_unavailable", "media_export_cancelled" or
// "media_export_incomplete"; the lease's and the exporter's failures pass
// unchanged. No export folder survives any outcome.
[[nodiscard]] QCoro::Task<std::optional<ExportedMediaFile>> saveAppMediaSource(
    AppState* state, const DeviceMediaExporter& exporter, QString source, QString mime = {}, QString name = {});

namespace media_export {

inline constexpr qint64 kMaxBytes = 1'073'741'824;
inline constexpr QLatin1StringView kFolderPrefix{"vesk-explicit-media-export-"};

// The extension saved for a MIME type of scoped media; empty when such a
// type is not saved.
[[nodiscard]] QString extensionFor(const QString& mime);
// The response's type, "video/mp4" for an octet stream the caller calls MP4.
[[nodiscard]] QString responseMime(const ContentMediaResponse& response, const QString& callerMime);
// The caller's name without its final extension, else "vesk-video" or
// "vesk-photo-<ms>", then "." and the extension.
[[nodiscard]] QString savedName(const QString& name, const QString& mime, const QString& extension, const Clock& clock);

// Checks one open response and saves its body through the exporter from a
// private folder made under `parentFolder` (privateDownloadFolder() when
// empty). The lease is asked before every chunk and at the end.
[[nodiscard]] QCoro::Task<std::optional<ExportedMediaFile>> saveResponse(
    const ContentMediaLease& lease, ContentMediaResponse& response, const DeviceMediaExporter& exporter, QString mime,
    QString name, const Clock& clock, QString parentFolder = {});

} // namespace media_export

} // namespace vesk
