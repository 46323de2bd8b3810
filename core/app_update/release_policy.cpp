#include "core/app_update/release_policy.h"

#include "core/app_update/policy_values.h"
#include "core/config/build_settings.h"
#include "core/util/url_utils.h"

#include <QRegularExpression>

#include <limits>

namespace vesk {

using policy_values::integer;
using policy_values::map;
using policy_values::text;

namespace {

const QRegularExpression& installerPathPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(/download/vesk-[0-9]+\.[0-9]+\.[0-9]+\+[0-9]+-windows-x64-setup\.exe)")));
    return pattern;
}

const QRegularExpression& apkPathPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(/download/VESK-[A-Za-z0-9._-]+-release\.apk)")));
    return pattern;
}

bool isLowerHexDigest(const QString& digest)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
    return pattern.match(digest).hasMatch();
}

bool isWebDomainHost(const QString& host)
{
    const QString domain = config::activeBuildSettings().webDomain.toLower();
    return !domain.isEmpty() && (host == domain || host == QStringLiteral("www.") + domain);
}

// The channel block's member, or the platform block's when the channel
// block has none (missing or null).
const JsonValue& withFallback(const JsonObject& channelBlock, const JsonObject& platformBlock, QStringView key)
{
    const JsonValue& own = channelBlock.value(key);
    return own.isNull() ? platformBlock.value(key) : own;
}

} // namespace

bool isInstallerFileName(const QString& name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(vesk-[0-9]+\.[0-9]+\.[0-9]+\+[0-9]+-windows-x64-setup\.exe)")));
    return pattern.match(name).hasMatch();
}

bool isTrustedUpdateUrl(const QString& url, AppUpdateChannel channel)
{
    const std::optional<QUrl> parsed = url::parseStrict(url);
    if (!parsed || !parsed->isValid() || parsed->scheme().toLower() != u"https") {
        return false;
    }
    const QString authority = parsed->authority(QUrl::FullyEncoded);
    if (authority.contains(u'@') || !parsed->userName().isEmpty() || !parsed->password().isEmpty()) {
        return false;
    }
    if (parsed->port() != -1 && parsed->port() != 443) {
        return false;
    }
    if (parsed->hasFragment()) {
        return false;
    }
    if (channel != AppUpdateChannel::androidGooglePlay && parsed->hasQuery()) {
        return false;
    }
    const QString host = url::hostAce(*parsed).toLower();
    const QString path = parsed->path(QUrl::FullyEncoded);
    switch (channel) {
    case AppUpdateChannel::windowsInstaller:
        return isWebDomainHost(host) && installerPathPattern().match(path).hasMatch();
    case AppUpdateChannel::androidApk:
        return isWebDomainHost(host) && apkPathPattern().match(path).hasMatch();
    case AppUpdateChannel::iosAppStore:
        return host == u"apps.apple.com";
    case AppUpdateChannel::androidRuStore:
    case AppUpdateChannel::androidGooglePlay:
        // Their catalogue pages name the mobile edition's package, which a
        // desktop build does not know: never trusted here.
        return false;
    }
    return false;
}

int compareReleaseVersions(const QString& first, const QString& second)
{
    const auto numbers = [](const QString& version) {
        qsizetype cut = version.size();
        for (qsizetype i = 0; i < version.size(); ++i) {
            if (version[i] == u'-' || version[i] == u'+') {
                cut = i;
                break;
            }
        }
        QList<qint64> runs;
        qsizetype i = 0;
        while (i < cut) {
            if (version[i] < u'0' || version[i] > u'9') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < cut && version[end] >= u'0' && version[end] <= u'9') {
                ++end;
            }
            bool ok = false;
            const qint64 value = QStringView(version).mid(i, end - i).toLongLong(&ok);
            runs.append(ok ? value : 0);
            i = end;
        }
        return runs;
    };
    const QList<qint64> a = numbers(first);
    const QList<qint64> b = numbers(second);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 left = i < a.size() ? a[i] : 0;
        const qint64 right = i < b.size() ? b[i] : 0;
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

std::optional<AppUpdateOffer> updateFromPolicy(const JsonObject& release, const AppInstallationInfo& info)
{
    const std::optional<AppUpdateChannel> channel = info.updateChannel();
    if (info.storeManagesUpdates() || !channel) {
        return std::nullopt;
    }
    const JsonObject platformBlock = map(map(release.value(u"platforms")).value(info.platform));
    if (platformBlock.isEmpty()) {
        return std::nullopt;
    }
    JsonObject channels = map(release.value(u"channels"));
    if (channels.isEmpty()) {
        channels = map(platformBlock.value(u"channels"));
    }
    const JsonObject channelBlock = map(channels.value(wireName(*channel)));

    const QString identifierKey = info.platform == u"ios" ? QStringLiteral("bundle_id") : QStringLiteral("package_name");
    const JsonValue& identifier = withFallback(channelBlock, platformBlock, identifierKey);
    if (identifier.isString() && !identifier.toString().isEmpty() && identifier.toString() != info.packageName) {
        return std::nullopt;
    }

    const bool ready = channelBlock.value(u"ready").isBool() && channelBlock.value(u"ready").toBool();
    const qint64 latestBuild = integer(channelBlock.value(u"latest_build"));
    const QString latestVersion = text(channelBlock.value(u"latest_version"));
    bool newer = false;
    if (latestBuild >= 1) {
        newer = info.buildNumber < latestBuild;
    } else if (!latestVersion.isEmpty()) {
        newer = compareReleaseVersions(info.version, latestVersion) == -1;
    }
    const qint64 minimumBuild = integer(withFallback(channelBlock, platformBlock, u"minimum_supported_build"));
    const QString minimumVersion = text(withFallback(channelBlock, platformBlock, u"minimum_supported_version"));
    const bool belowMinimum = (minimumBuild >= 1 && info.buildNumber < minimumBuild)
        || (!minimumVersion.isEmpty() && compareReleaseVersions(info.version, minimumVersion) == -1);
    const bool releaseMeetsMinimum = !((minimumBuild >= 1 && latestBuild < minimumBuild)
                                       || (!minimumVersion.isEmpty()
                                           && (latestVersion.isEmpty()
                                               || compareReleaseVersions(latestVersion, minimumVersion) == -1)));
    const JsonValue& force = release.value(u"force_update_enabled");
    const bool forced = force.isBool() && force.toBool();
    const bool mandatory = forced && belowMinimum && ready && newer && releaseMeetsMinimum;

    if (!ready || !newer) {
        return std::nullopt;
    }
    const JsonValue& urlValue = !channelBlock.value(u"url").isNull() ? channelBlock.value(u"url") : channelBlock.value(u"store_url");
    const QString url = text(urlValue);
    if (!isTrustedUpdateUrl(url, *channel)) {
        return std::nullopt;
    }

    AppUpdateOffer offer;
    offer.installerSha256 = text(channelBlock.value(u"installer_sha256")).toLower();
    offer.installerSizeBytes = integer(channelBlock.value(u"installer_size_bytes"));
    offer.apkSha256 = text(channelBlock.value(u"apk_sha256")).toLower();
    offer.apkSizeBytes = integer(channelBlock.value(u"apk_size_bytes"));
    if (*channel == AppUpdateChannel::windowsInstaller
        && (!isLowerHexDigest(offer.installerSha256) || offer.installerSizeBytes <= 0)) {
        return std::nullopt;
    }
    if (*channel == AppUpdateChannel::androidApk && (!isLowerHexDigest(offer.apkSha256) || offer.apkSizeBytes <= 0)) {
        return std::nullopt;
    }

    offer.platform = info.platform;
    offer.channel = *channel;
    offer.urgency = mandatory ? AppUpdateUrgency::mandatory : AppUpdateUrgency::optional;
    offer.message = mandatory ? text(release.value(u"message"), QString::fromUtf16(kDefaultMandatoryMessage))
                              : text(release.value(u"optional_message"), QString::fromUtf16(kDefaultOptionalMessage));
    offer.url = url;
    offer.packageName = info.packageName;
    offer.currentVersion = info.version;
    offer.currentBuild = info.buildNumber;
    offer.latestVersion = latestVersion;
    offer.latestBuild = latestBuild;
    return offer;
}

} // namespace vesk
