#pragma once

#include <QString>

namespace vesk {

class JsonValue;

// The update channel of the desktop installer, whose versions may carry the
// build number ("1.4.2+105").
inline constexpr QStringView kWindowsInstallerChannel = u"windows_installer";

// Whether a binding's "app_version" names the installed version: equal, or
// for the installer channel the same x.y.z where a "+build" part, when
// present, is this installation's build.
[[nodiscard]] bool matchingAppVersion(const JsonValue& payloadVersion, const QString& installedVersion,
                                      const QString& channel, qint64 build);

} // namespace vesk
