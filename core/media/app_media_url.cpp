#include "core/media/app_media_url.h"

#include "core/config/build_settings.h"
#include "core/media/content_media_routes.h"
#include "core/media/media_url_trust.h"
#include "core/util/url_utils.h"
#include "core/util/white_space.h"

#include <QUrl>

namespace vesk {

namespace {

constexpr QLatin1StringView kDemoPrefix("demo://");
constexpr QLatin1StringView kAssetPrefix("asset://");
constexpr QLatin1StringView kMediaPath("/media/");
constexpr QLatin1StringView kApiMediaPath("/api/media/");

[[nodiscard]] bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

[[nodiscard]] bool isLocalScheme(const QString& scheme)
{
    return scheme == QLatin1String("file") || scheme == QLatin1String("data");
}

[[nodiscard]] bool passesTrustRules(const QUrl& uri, const MediaHostSettings& hosts)
{
    return isTrustedRemoteMediaUri(uri, hosts) || isScopedContentMediaUri(uri, std::nullopt, hosts);
}

[[nodiscard]] QString resolveAbsolute(QUrl uri, const MediaHostSettings& hosts)
{
    const QString scheme = uri.scheme();
    if (!isWebScheme(scheme) && !isLocalScheme(scheme)) {
        return {};
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    const bool dedicated = hosts.mirroredMediaHosts.contains(url::hostAce(uri));
    if (dedicated && path.startsWith(kApiMediaPath)) {
        uri.setPath(path.mid(4), QUrl::StrictMode);
    } else if (!dedicated && path.startsWith(kMediaPath)) {
        uri.setPath(QLatin1String("/api") + path, QUrl::StrictMode);
    }
    if (isWebScheme(scheme) && !passesTrustRules(uri, hosts)) {
        return {};
    }
    return uri.toString(QUrl::FullyEncoded);
}

[[nodiscard]] QString resolveRelative(QStringView text, QStringView apiBaseUrl, const MediaHostSettings& hosts)
{
    QString path = text.toString();
    if (!path.startsWith(QLatin1Char('/'))) {
        path.prepend(QLatin1Char('/'));
    }
    if (path.startsWith(kMediaPath)) {
        path.prepend(QLatin1String("/api"));
    }
    const QString origin = appMediaOriginOf(apiBaseUrl);
    QString resolved = origin + path;
    // The service's own origin still has to pass the same rules as an
    // absolute URL: a path with characters no URL holds, or a content-media
    // path that is no route, is nothing a loader may be handed.
    const auto originUri = url::parseStrict(origin);
    if (originUri && isWebScheme(originUri->scheme())) {
        const auto parsed = url::parseStrict(resolved);
        if (!parsed || !passesTrustRules(*parsed, hosts)) {
            return {};
        }
    }
    return resolved;
}

} // namespace

bool isDemoMediaUrl(QStringView text)
{
    return trimmedView(text).startsWith(kDemoPrefix);
}

bool isAssetMediaUrl(QStringView text)
{
    return trimmedView(text).startsWith(kAssetPrefix);
}

QString assetMediaPath(QStringView reference)
{
    QStringView key = trimmedView(reference);
    if (key.startsWith(kAssetPrefix)) {
        key = key.mid(kAssetPrefix.size());
    }
    while (key.startsWith(QLatin1Char('/'))) {
        key = key.mid(1);
    }
    return key.toString();
}

QString appMediaOrigin()
{
    return appMediaOriginOf(config::activeBuildSettings().defaultApiBaseUrl);
}

QString appMediaOriginOf(QStringView apiBaseUrl)
{
    QStringView base = apiBaseUrl;
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const auto parsed = url::parseStrict(base);
    if (!parsed || parsed->scheme().isEmpty()) {
        return base.toString();
    }
    // Without a host there is no origin to speak of: the base is used as is.
    const QString origin = url::origin(*parsed);
    return origin.isEmpty() ? base.toString() : origin;
}

QString resolveAppMediaUrl(QStringView reference)
{
    return resolveAppMediaUrl(reference, config::activeBuildSettings().defaultApiBaseUrl,
                              MediaHostSettings::active());
}

QString resolveAppMediaUrl(QStringView reference, QStringView apiBaseUrl, const MediaHostSettings& hosts)
{
    const QStringView text = trimmedView(reference);
    if (text.isEmpty()) {
        return {};
    }
    if (text.startsWith(kDemoPrefix) || text.startsWith(kAssetPrefix)) {
        return text.toString();
    }
    const auto parsed = url::parseStrict(text);
    if (parsed && !parsed->scheme().isEmpty()) {
        return resolveAbsolute(*parsed, hosts);
    }
    return resolveRelative(text, apiBaseUrl, hosts);
}

} // namespace vesk
