#pragma once

#include "core/app_update/app_update_channel.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vesk {

// What the desktop program reports of this installation ("getInfo").
struct AppInstallationInfo {
    QString platform;
    QString version;
    qint64 buildNumber = 0;
    QString packageName;
    QString installerStore;
    QString distribution;
    QString updateDirectory;
    bool texturePreviewNeedsHalfTurn = false;

    // None when the platform is unknown or version, build or package is missing.
    [[nodiscard]] static std::optional<AppInstallationInfo> fromInfoMap(const QVariantMap& info);

    [[nodiscard]] bool storeManagesUpdates() const;
    [[nodiscard]] std::optional<AppUpdateChannel> updateChannel() const;
};

} // namespace vesk
