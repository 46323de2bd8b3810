#include "core/media/media_host_settings.h"

#include "core/config/build_settings.h"
#include "core/util/url_utils.h"

namespace vesk {

namespace {

[[nodiscard]] QSet<QString> toSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

QString comparableHost(const QUrl& url)
{
    QString host = url::hostAce(url);
    if (host.endsWith(QLatin1Char('.'))) {
        host.chop(1);
    }
    return host;
}

MediaHostSettings MediaHostSettings::fromBuildSettings(const config::BuildSettings& settings)
{
    MediaHostSettings out;
    out.webDomain = settings.webDomain.toLower();
    out.makerDomain = settings.makerDomain.toLower();
    out.firstPartyHosts = toSet(settings.firstPartyHosts());
    out.trustedRemoteMediaHosts = toSet(settings.trustedRemoteMediaHosts());
    out.mirroredMediaHosts = toSet(settings.mirroredMediaHosts());
    out.sharedObjectStorageHost = settings.sharedObjectStorageHost.trimmed().toLower();
    out.trustedS3MediaBuckets = toSet(settings.trustedS3MediaBucketList());
    const QString override = settings.apiBaseOverride.trimmed();
    if (!override.isEmpty()) {
        if (const auto parsed = url::parseStrict(override); parsed && !parsed->host().isEmpty()) {
            out.apiBaseOverride = *parsed;
            out.apiBaseOverrideHost = comparableHost(*parsed);
        }
    }
    return out;
}

const MediaHostSettings& MediaHostSettings::active()
{
    static const MediaHostSettings settings = fromBuildSettings(config::activeBuildSettings());
    return settings;
}

} // namespace vesk
