#pragma once

#include <QString>

class QNetworkAccessManager;
class QObject;
class QQmlEngine;

namespace vesk {

// The QML engine fetches whatever URL an Image is given. Its network access
// is this gate: a request goes out only when the media trust rules accept
// its URL as trusted remote media (https, port 443, the service's media
// hosts, no credentials, not scoped media); anything else fails at once
// with nothing sent. Redirects are not followed by the network layer, so the
// engine's next request for the target passes the same check.
void installTrustedMediaNetworkAccess(QQmlEngine& engine);

// The gate itself, for a caller that fetches images outside an engine.
[[nodiscard]] QNetworkAccessManager* createTrustedMediaNetworkAccess(QObject* parent);

// What an Image may be given for an image URL that came from the service
// or another user: the trimmed URL when it is trusted remote media, else ""
// (so a file:, http, loopback or foreign URL never reaches the engine, which
// would read local files by itself).
[[nodiscard]] QString trustedRemoteImageSource(const QString& url);

} // namespace vesk
