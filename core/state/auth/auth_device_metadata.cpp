#include "core/state/auth/auth_device_metadata.h"

namespace vesk {

QString authDeviceLabelFor(QStringView platform)
{
    const QString name = platform.trimmed().toString().toLower();
    if (name == u"android") {
        return QStringLiteral("Vesk для Android");
    }
    if (name == u"ios") {
        return QStringLiteral("Vesk для iPhone");
    }
    if (name == u"windows") {
        return QStringLiteral("Vesk для Windows");
    }
    if (name == u"macos") {
        return QStringLiteral("Vesk для macOS");
    }
    if (name == u"linux") {
        return QStringLiteral("Vesk для Linux");
    }
    return QStringLiteral("Vesk");
}

JsonObject authDeviceMetadata(QStringView platform)
{
    return JsonObject{
        {QStringLiteral("platform"), platform.trimmed().toString().toLower()},
        {QStringLiteral("device_label"), authDeviceLabelFor(platform)},
    };
}

} // namespace vesk
