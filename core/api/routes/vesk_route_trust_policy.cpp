#include "core/api/routes/vesk_route_trust_policy.h"

#include "core/config/build_settings.h"

#include <QHostAddress>

namespace vesk {

namespace {

QStringList normalizedSuffixes(const QStringList& raw)
{
    QStringList out;
    for (const QString& entry : raw) {
        QString suffix = entry.trimmed().toLower();
        if (suffix.startsWith(u'.')) {
            suffix.remove(0, 1);
        }
        if (!suffix.isEmpty()) {
            out.append(suffix);
        }
    }
    return out;
}

} // namespace

VeskRouteTrustPolicy::VeskRouteTrustPolicy() : VeskRouteTrustPolicy(configuredSuffixes()) {}

VeskRouteTrustPolicy::VeskRouteTrustPolicy(const QStringList& allowedHostSuffixes)
    : m_suffixes(normalizedSuffixes(allowedHostSuffixes))
{
}

QStringList VeskRouteTrustPolicy::configuredSuffixes()
{
    return config::activeBuildSettings().routeHostSuffixes.split(u',');
}

QString normalizedRouteHost(QStringView host)
{
    QString out = host.toString().toLower();
    if (out.endsWith(u'.')) {
        out.chop(1);
    }
    return out;
}

bool isIpAddressLiteral(QStringView host)
{
    QStringView bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']')) {
        bare = bare.mid(1, bare.size() - 2);
    }
    if (bare.isEmpty()) {
        return false;
    }
    QHostAddress address;
    return address.setAddress(bare.toString());
}

bool isLocalOnlyHost(QStringView normalizedHost)
{
    return normalizedHost == u"localhost" || normalizedHost.endsWith(u".localhost")
        || normalizedHost.endsWith(u".local") || normalizedHost.endsWith(u".internal");
}

bool VeskRouteTrustPolicy::allowsHost(QStringView host) const
{
    const QString normalized = normalizedRouteHost(host);
    if (normalized.isEmpty() || isIpAddressLiteral(normalized) || isLocalOnlyHost(normalized)) {
        return false;
    }
    for (const QString& suffix : m_suffixes) {
        if (normalized == suffix) {
            return true;
        }
        if (normalized.size() > suffix.size() && normalized.endsWith(suffix)
            && normalized.at(normalized.size() - suffix.size() - 1) == u'.') {
            return true;
        }
    }
    return false;
}

} // namespace vesk
