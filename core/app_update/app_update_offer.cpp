#include "core/app_update/app_update_offer.h"

#include <QRegularExpression>

namespace vesk {

namespace {

bool isHexDigest(const QString& digest)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-fA-F0-9]{64}")));
    return pattern.match(digest).hasMatch();
}

QString labelOf(const QString& version, qint64 build)
{
    return version + QStringLiteral(" (") + QString::number(build) + QLatin1Char(')');
}

} // namespace

QString AppUpdateOffer::promptKey() const
{
    const QString release = latestBuild >= 1 ? QString::number(latestBuild) : latestVersion;
    return QStringList{QStringLiteral("vesk_app_update_prompt_v1"), platform, wireName(channel), release}.join(u'_');
}

QString AppUpdateOffer::currentLabel() const
{
    return currentBuild < 1 ? currentVersion : labelOf(currentVersion, currentBuild);
}

QString AppUpdateOffer::latestLabel() const
{
    if (latestVersion.isEmpty() && latestBuild < 1) {
        return {};
    }
    if (latestVersion.isEmpty()) {
        return QString::number(latestBuild);
    }
    if (latestBuild < 1) {
        return latestVersion;
    }
    return labelOf(latestVersion, latestBuild);
}

bool AppUpdateOffer::hasVerifiedInstaller() const
{
    return channel == AppUpdateChannel::windowsInstaller && isHexDigest(installerSha256) && installerSizeBytes > 0;
}

bool AppUpdateOffer::hasVerifiedApk() const
{
    return channel == AppUpdateChannel::androidApk && isHexDigest(apkSha256) && apkSizeBytes > 0;
}

bool AppUpdateOffer::sameRelease(const AppUpdateOffer& other) const
{
    return channel == other.channel && packageName == other.packageName && latestBuild == other.latestBuild
        && latestVersion == other.latestVersion && url == other.url && apkSizeBytes == other.apkSizeBytes
        && installerSizeBytes == other.installerSizeBytes
        && apkSha256.compare(other.apkSha256, Qt::CaseInsensitive) == 0
        && installerSha256.compare(other.installerSha256, Qt::CaseInsensitive) == 0;
}

} // namespace vesk
