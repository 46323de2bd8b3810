#pragma once

#include "core/media/cache/app_media_cache_stats.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The public media cache's names and its folder walks: pure functions and
// blocking file work meant for a worker (copied arguments, no shared state).
namespace vesk::media_cache {

enum class MediaKind { Image, Video, Other };

// The lower-case hex SHA-256 of the trimmed URL text.
[[nodiscard]] QString keyFor(QStringView trimmedUrl);
[[nodiscard]] QString extensionFor(QStringView urlPath);
[[nodiscard]] MediaKind kindFor(QStringView path);
[[nodiscard]] QString kindName(MediaKind kind);
// HLS playlists and DASH manifests are never cached.
[[nodiscard]] bool isUncacheableStream(QStringView urlPath);
// The media file's name with its last extension replaced by ".json".
[[nodiscard]] QString sidecarNameFor(const QString& mediaName);
// A media file, not a sidecar and not an unfinished download.
[[nodiscard]] bool isMediaFileName(const QString& name);

// The sidecar's bytes: "size", "kind", "accessed_at" in this order.
[[nodiscard]] QByteArray sidecarBytes(qint64 size, MediaKind kind, qint64 accessedAtMicros);
// "accessed_at" of a sidecar that is a JSON object with a date-time text.
[[nodiscard]] std::optional<qint64> sidecarAccessedAt(const QByteArray& sidecar);

struct PruneVictim {
    QString mediaName;
    QString sidecarName;
};
// The media files to delete, oldest access first, until the folder's media
// total is at most `limit`; empty when it is within it already. Files that
// cannot be read are skipped; none when the folder cannot be listed.
[[nodiscard]] std::optional<std::vector<PruneVictim>> pruneVictims(const QString& root, qint64 limit);
[[nodiscard]] AppMediaCacheStats folderStats(const QString& root);

} // namespace vesk::media_cache
