#include "core/config/build_settings.h"

#include <QUrl>

namespace vesk::config {

namespace {

// Lower case, one trailing "." off, empty names and repeats dropped.
void addHost(QStringList& out, const QString& host)
{
    QString name = host.trimmed().toLower();
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    if (!name.isEmpty() && !out.contains(name)) {
        out.append(name);
    }
}

[[nodiscard]] QString withWww(const QString& domain)
{
    return QStringLiteral("www.") + domain;
}

[[nodiscard]] QStringList commaItems(const QString& text)
{
    QStringList out;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& part : parts) {
        const QString item = part.trimmed().toLower();
        if (!item.isEmpty() && !out.contains(item)) {
            out.append(item);
        }
    }
    return out;
}

} // namespace

QStringList BuildSettings::firstPartyHosts() const
{
    QStringList out;
    addHost(out, webDomain);
    addHost(out, withWww(webDomain));
    addHost(out, makerDomain);
    addHost(out, withWww(makerDomain));
    return out;
}

QStringList BuildSettings::trustedRemoteMediaHosts() const
{
    QStringList out = firstPartyHosts();
    addHost(out, mediaHost);
    addHost(out, cdnHost);
    addHost(out, sharedObjectStorageHost);
    for (const QString& host : gifProviderHosts) {
        addHost(out, host);
    }
    return out;
}

QStringList BuildSettings::mirroredMediaHosts() const
{
    QStringList out;
    addHost(out, mediaHost);
    addHost(out, cdnHost);
    return out;
}

QStringList BuildSettings::dedicatedMediaHosts() const
{
    return mirroredMediaHosts();
}

QStringList BuildSettings::trustedS3MediaBucketList() const
{
    return commaItems(trustedS3MediaBuckets);
}

QStringList BuildSettings::shortAdServiceHosts() const
{
    QStringList out;
    addHost(out, webDomain);
    addHost(out, withWww(webDomain));
    addHost(out, makerDomain);
    addHost(out, withWww(makerDomain));
    addHost(out, makerApiHost);
    addHost(out, mediaHost);
    addHost(out, cdnHost);
    return out;
}

QStringList BuildSettings::donationAssetDomains() const
{
    QStringList out;
    addHost(out, webDomain);
    addHost(out, makerDomain);
    return out;
}

QStringList BuildSettings::routeHostSuffixList() const
{
    QStringList out;
    const QStringList parts = routeHostSuffixes.split(QLatin1Char(','));
    for (const QString& part : parts) {
        QString item = part.trimmed().toLower();
        if (item.startsWith(QLatin1Char('.'))) {
            item.remove(0, 1);
        }
        if (!item.isEmpty() && !out.contains(item)) {
            out.append(item);
        }
    }
    return out;
}

QString BuildSettings::defaultApiHost() const
{
    return QUrl(defaultApiBaseUrl, QUrl::StrictMode).host(QUrl::FullyEncoded).toLower();
}

QString BuildSettings::installUrl() const
{
    return QStringLiteral("https://") + webDomain + QStringLiteral("/install");
}

QStringList BuildSettings::serviceHostNames() const
{
    QStringList out = trustedRemoteMediaHosts();
    for (const QString& host : shortAdServiceHosts()) {
        addHost(out, host);
    }
    addHost(out, defaultApiHost());
    return out;
}

BuildSettings productionBuildSettings()
{
    BuildSettings s;
    s.webDomain = QStringLiteral("vesk.social");
    s.makerDomain = QStringLiteral("tolvane.com");
    s.mediaHost = QStringLiteral("media.tolvane.com");
    s.cdnHost = QStringLiteral("cdn.tolvane.com");
    s.makerApiHost = QStringLiteral("api.tolvane.com");
    s.defaultApiBaseUrl = QStringLiteral("https://vesk.social/api");
    s.sharedObjectStorageHost = QStringLiteral("storage.tolvane-cloud.com");
    s.trustedS3MediaBuckets = QStringLiteral("tolvane-media-public,tolvane-media-private");
    s.gifProviderHosts = {
        QStringLiteral("giphy.com"), QStringLiteral("www.giphy.com"),
        QStringLiteral("media.giphy.com"), QStringLiteral("i.giphy.com"),
        QStringLiteral("tenor.com"), QStringLiteral("www.tenor.com"),
        QStringLiteral("media.tenor.com"), QStringLiteral("c.tenor.com"),
    };
    s.routeHostSuffixes = QStringLiteral("vesk.social,tolvane.com");
    return s;
}

// Host names follow tests/support/test_hosts.h, which gives each of them a
// loopback address.
BuildSettings testBuildSettings()
{
    BuildSettings s;
    s.webDomain = QStringLiteral("web.vesk.test");
    s.makerDomain = QStringLiteral("api.vesk.test");
    s.mediaHost = QStringLiteral("media.vesk.test");
    s.cdnHost = QStringLiteral("cdn.vesk.test");
    // The "api" label of the maker's domain, as in production: its own name,
    // so that a rule reading one for the other shows in the tests.
    s.makerApiHost = QStringLiteral("api.api.vesk.test");
    s.defaultApiBaseUrl = QStringLiteral("https://web.vesk.test/api");
    s.sharedObjectStorageHost = QStringLiteral("storage.vesk.test");
    s.trustedS3MediaBuckets = QStringLiteral("vesk-media-public, vesk-media-private");
    s.gifProviderHosts = {
        QStringLiteral("gif-one.vesk.test"), QStringLiteral("www.gif-one.vesk.test"),
        QStringLiteral("media.gif-one.vesk.test"), QStringLiteral("i.gif-one.vesk.test"),
        QStringLiteral("gif-two.vesk.test"), QStringLiteral("www.gif-two.vesk.test"),
        QStringLiteral("media.gif-two.vesk.test"), QStringLiteral("c.gif-two.vesk.test"),
    };
    s.routeHostSuffixes = QStringLiteral("web.vesk.test,vesk.test");
    return s;
}

} // namespace vesk::config
