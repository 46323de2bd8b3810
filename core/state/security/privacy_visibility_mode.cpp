#include "core/state/security/privacy_visibility_mode.h"

#include "core/models/privacy_settings.h"

namespace vesk {

QString privacyVisibilityMode(const PrivacySettings& settings)
{
    if (settings.profileHidden()) {
        return QStringLiteral("hidden");
    }
    if (settings.privateProfile()) {
        return QStringLiteral("followers");
    }
    return QStringLiteral("public");
}

} // namespace vesk
