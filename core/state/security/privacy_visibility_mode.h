#pragma once

#include <QString>

namespace vesk {

class PrivacySettings;

// "hidden" when the profile is hidden, else "followers" when it is private,
// else "public".
[[nodiscard]] QString privacyVisibilityMode(const PrivacySettings& settings);

} // namespace vesk
