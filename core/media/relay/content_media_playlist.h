#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

// A whole name: playlist, master or a rendition, then ".m3u8".
[[nodiscard]] bool isHlsPlaylistName(QStringView name);
// A whole name: a rendition or source_copy, then ".mp4".
[[nodiscard]] bool isHlsMediaFile(QStringView name);
// "segment_" and exactly five digits, then ".ts".
[[nodiscard]] bool isHlsSegmentName(QStringView name);

// Throws FormatError ("playlist_encoding", "playlist_header", "playlist_tag",
// "playlist_external_uri", "playlist_segment") unless every line of the
// playlist is a known tag or a relative reference the relay itself serves.
// The query form of references is accepted only with a generation of 32
// lower-case hexadecimal digits, and only for that generation.
void validateContentMediaPlaylist(QByteArrayView bytes, const std::optional<QString>& generation);

} // namespace vesk
