#pragma once

#include "core/media/media_host_settings.h"

#include <QString>
#include <QStringView>

// The one way a media reference from the service becomes something to load.
// A reference is a demo picture ("demo://"), a packaged asset ("asset://"),
// an absolute URL or a path relative to the service. The result is the URL
// the media pipeline may fetch, the demo or asset reference itself, or ""
// when the reference is empty or points where the client must not fetch
// from. Every function is pure, never throws and may run on any thread.
namespace vesk {

// Trimmed, then prefixed by "demo://" or "asset://" (case-sensitive).
[[nodiscard]] bool isDemoMediaUrl(QStringView text);
[[nodiscard]] bool isAssetMediaUrl(QStringView text);

// The asset key: the trimmed reference without "asset://" and without the
// "/" characters right behind it.
[[nodiscard]] QString assetMediaPath(QStringView reference);

// Scheme, "://", host and a non-default explicit port of the build's default
// API base (never of the route the API client uses at the moment). A base
// that does not parse as an absolute URL comes back without one trailing
// "/".
[[nodiscard]] QString appMediaOrigin();
[[nodiscard]] QString appMediaOriginOf(QStringView apiBaseUrl);

// Absolute http(s) URLs pass only when they are trusted remote media or a
// scoped content-media route; of the other schemes only local files
// ("file:") and inline data ("data:") pass, since any other (rtsp:, smb:,
// ftp:, …) would let a player connect to a host past those rules. A media
// path on a dedicated media host drops "/api", one elsewhere gains it.
[[nodiscard]] QString resolveAppMediaUrl(QStringView reference);
[[nodiscard]] QString resolveAppMediaUrl(QStringView reference, QStringView apiBaseUrl,
                                         const MediaHostSettings& hosts);

} // namespace vesk
