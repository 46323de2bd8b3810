#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringView>

namespace vesk {

// The platform this client names toward the service: the desktop edition
// the service knows.
inline constexpr QStringView kAuthPlatform = u"windows";

// "Vesk для Windows" and its siblings by platform name (trimmed, any case);
// "Vesk" for a platform without its own label.
[[nodiscard]] QString authDeviceLabelFor(QStringView platform);

// A new map with "platform" (trimmed, lower case) and "device_label", added
// to every confirming request of sign-in, restore and reset.
[[nodiscard]] JsonObject authDeviceMetadata(QStringView platform = kAuthPlatform);

} // namespace vesk
