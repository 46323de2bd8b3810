#pragma once

#include "core/media/media_host_settings.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

// Classification of remote media references before anything fetches them:
// trusted remote media (public, fetched without credentials, cacheable on
// disk), scoped content media (content_media_routes.h) and protected chat
// attachments. Scoped media and first-party chat attachments are never
// trusted remote media. All of these are pure and never throw.
namespace vesk {

// https only, no user information, port 443 when one is given, not scoped
// content media, not a chat attachment on a first-party host, and a host
// among the trusted media hosts (object storage only for trusted buckets).
[[nodiscard]] bool isTrustedRemoteMediaUri(const QUrl& uri,
                                           const MediaHostSettings& hosts = MediaHostSettings::active());
// Trims and parses the text; false when it does not parse.
[[nodiscard]] bool isTrustedRemoteMediaUrl(QStringView text,
                                           const MediaHostSettings& hosts = MediaHostSettings::active());

// The path names an object inside a trusted bucket without "//", "\",
// encoded slashes or segments that decode to "." or "..".
[[nodiscard]] bool isTrustedSharedS3Path(const QUrl& uri,
                                         const MediaHostSettings& hosts = MediaHostSettings::active());
// Empty, ".", "..", a slash or a backslash, also after up to three rounds
// of percent-decoding; undecodable text is unsafe too.
[[nodiscard]] bool unsafeSharedS3Segment(QStringView segment);

// "messages" followed by exactly "attachments", an id, "blob" or "groups",
// "attachments", an id, "blob" (path segments in lower case, empty ones
// dropped, any prefix before "messages").
[[nodiscard]] bool isProtectedChatAttachmentUri(const QUrl& uri);
[[nodiscard]] bool isProtectedChatAttachmentUrl(QStringView text);

// False when a Cache-Control directive is "no-store" or "private"; no header
// at all allows storing.
[[nodiscard]] bool allowsPersistentMediaCaching(const std::optional<QStringList>& cacheControlValues);

// The Location header, resolved against the requested URI, must be trusted
// remote media; blank or unresolvable locations are not.
[[nodiscard]] bool isTrustedRemoteMediaRedirect(const QUrl& requested, QStringView location,
                                                const MediaHostSettings& hosts = MediaHostSettings::active());

// The second address of a public media file on the service's own hosts, for
// failover; none for anything that has no mirror.
[[nodiscard]] std::optional<QUrl> alternatePublicMediaUri(const QUrl& uri,
                                                          const MediaHostSettings& hosts = MediaHostSettings::active());

} // namespace vesk
