#pragma once

#include "core/app_update/app_update_channel.h"

#include <QString>

namespace vesk {

// A published release offered to this installation; built only by
// updateFromPolicy.
struct AppUpdateOffer {
    QString platform;
    AppUpdateChannel channel = AppUpdateChannel::windowsInstaller;
    AppUpdateUrgency urgency = AppUpdateUrgency::optional;
    QString message;
    QString url;
    QString packageName;
    QString currentVersion;
    qint64 currentBuild = 0;
    QString latestVersion;
    qint64 latestBuild = 0;
    QString apkSha256;
    qint64 apkSizeBytes = 0;
    QString installerSha256;
    qint64 installerSizeBytes = 0;

    [[nodiscard]] bool isMandatory() const { return urgency == AppUpdateUrgency::mandatory; }
    // "vesk_app_update_prompt_v1_<platform>_<channel>_<build or version>".
    [[nodiscard]] QString promptKey() const;
    [[nodiscard]] QString currentLabel() const;
    [[nodiscard]] QString latestLabel() const;
    [[nodiscard]] bool hasVerifiedInstaller() const;
    [[nodiscard]] bool hasVerifiedApk() const;
    // The same published file: channel, package, build, version, URL, sizes
    // and digests (ignoring letter case).
    [[nodiscard]] bool sameRelease(const AppUpdateOffer& other) const;
};

} // namespace vesk
