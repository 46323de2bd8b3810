#pragma once

#include "core/media/media_host_settings.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

// Account-scoped content media: the API's content-media routes and the
// group-chat avatar route. They are fetched only with the account's
// authorisation, on the API base's origin, and never enter the public cache.
namespace vesk {

// The only values the "rendition" query parameter may take.
[[nodiscard]] const QStringList& contentMediaRenditions();

// Whole-path matches of the route patterns.
[[nodiscard]] bool matchesContentPath(QStringView path);
[[nodiscard]] bool matchesGroupAvatarPath(QStringView path);
[[nodiscard]] bool matchesPostImagePath(QStringView path);
[[nodiscard]] bool matchesVersionedShortPath(QStringView path);

// The query of a scoped route is well formed: at most three of "rendition",
// "generation", "source", "v", each once, each with a value of its form.
[[nodiscard]] bool validRenditionQuery(const QUrl& uri);

// A content-media or group-avatar path, no user information, fragment or
// "%", a valid query, and https on either the API base's own origin (any
// port) or a first-party host on port 443. The base is apiBaseUri when
// given, else the build's API base override.
[[nodiscard]] bool isScopedContentMediaUri(const QUrl& uri, const std::optional<QUrl>& apiBaseUri = std::nullopt,
                                           const MediaHostSettings& hosts = MediaHostSettings::active());
// False when the text holds "%" or does not parse after trimming.
[[nodiscard]] bool isScopedContentMediaUrl(QStringView text,
                                           const MediaHostSettings& hosts = MediaHostSettings::active());

// The full-size original image of a post: a post-image path without a
// "rendition" parameter that is a scoped route.
[[nodiscard]] bool isScopedPostOriginalImage(const QUrl& uri,
                                             const MediaHostSettings& hosts = MediaHostSettings::active());

// The absolute URI to request on the API base's origin for a possibly
// relative content-media URI. Throws FormatError "Untrusted content media
// route" when the result is not a scoped route of that base.
[[nodiscard]] QUrl scopedContentMediaTarget(const QUrl& uri, const QUrl& apiBase,
                                            const MediaHostSettings& hosts = MediaHostSettings::active());

struct ImageRenditionRequest {
    std::optional<int> cacheWidth{};
    std::optional<double> width{};
    bool original = false;
};

// The text of the URI to load for a scoped image shown at a size: the
// source with a "rendition" chosen for the size, or the source unchanged
// when it is no scoped image or already names its rendition.
[[nodiscard]] QString imageRenditionSource(const QString& source, const ImageRenditionRequest& request = {},
                                           const MediaHostSettings& hosts = MediaHostSettings::active());

} // namespace vesk
