#pragma once

#include <QString>

namespace vesk {

// Where an installation gets its updates; the wire name keys the policy,
// the prompt keys and the channel calls.
enum class AppUpdateChannel { androidApk, androidRuStore, androidGooglePlay, iosAppStore, windowsInstaller };

[[nodiscard]] QString wireName(AppUpdateChannel channel);

enum class AppUpdateUrgency { optional, mandatory };

} // namespace vesk
