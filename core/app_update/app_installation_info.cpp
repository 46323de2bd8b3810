#include "core/app_update/app_installation_info.h"

#include "core/app_update/policy_values.h"

namespace vesk {

namespace {

QString trimmedText(const QVariantMap& info, const char* key)
{
    return policy_values::text(info.value(QString::fromLatin1(key)));
}

} // namespace

std::optional<AppInstallationInfo> AppInstallationInfo::fromInfoMap(const QVariantMap& info)
{
    AppInstallationInfo result;
    result.platform = trimmedText(info, "platform").toLower();
    if (result.platform.isEmpty()) {
        result.platform = QStringLiteral("windows");
    }
    result.version = trimmedText(info, "version");
    result.buildNumber = policy_values::integer(info.value(QStringLiteral("buildNumber")));
    result.packageName = trimmedText(info, "packageName");
    const bool knownPlatform = result.platform == u"android" || result.platform == u"ios" || result.platform == u"windows";
    if (!knownPlatform || result.version.isEmpty() || result.buildNumber <= 0 || result.packageName.isEmpty()) {
        return std::nullopt;
    }
    result.installerStore = trimmedText(info, "installerStore");
    result.distribution = trimmedText(info, "distribution");
    result.updateDirectory = trimmedText(info, "updateDirectory");
    const QVariant halfTurn = info.value(QStringLiteral("texturePreviewNeedsHalfTurn"));
    result.texturePreviewNeedsHalfTurn = halfTurn.typeId() == QMetaType::Bool && halfTurn.toBool();
    return result;
}

bool AppInstallationInfo::storeManagesUpdates() const
{
    return platform == u"android" && distribution.trimmed().toLower() == u"rustore";
}

std::optional<AppUpdateChannel> AppInstallationInfo::updateChannel() const
{
    if (platform == u"windows") {
        return AppUpdateChannel::windowsInstaller;
    }
    if (platform == u"ios") {
        return AppUpdateChannel::iosAppStore;
    }
    if (platform == u"android") {
        const QString store = distribution.trimmed().toLower();
        if (store == u"rustore") {
            return AppUpdateChannel::androidRuStore;
        }
        if (store == u"google_play" || installerStore.trimmed() == u"com.android.vending") {
            return AppUpdateChannel::androidGooglePlay;
        }
        return AppUpdateChannel::androidApk;
    }
    return std::nullopt;
}

} // namespace vesk
