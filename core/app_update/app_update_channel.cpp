#include "core/app_update/app_update_channel.h"

namespace vesk {

QString wireName(AppUpdateChannel channel)
{
    switch (channel) {
    case AppUpdateChannel::androidApk:
        return QStringLiteral("android_apk");
    case AppUpdateChannel::androidRuStore:
        return QStringLiteral("android_rustore");
    case AppUpdateChannel::androidGooglePlay:
        return QStringLiteral("android_google_play");
    case AppUpdateChannel::iosAppStore:
        return QStringLiteral("ios_app_store");
    case AppUpdateChannel::windowsInstaller:
        return QStringLiteral("windows_installer");
    }
    return {};
}

} // namespace vesk
