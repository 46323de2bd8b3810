#include "core/state/security/same_privacy_settings.h"

#include "core/models/privacy_settings.h"
#include "core/models/tolvane_user.h"
#include "core/state/security/privacy_visibility_mode.h"

#include <QSet>
#include <QString>

namespace vesk {
namespace {

QSet<QString> idSet(const std::vector<TolvaneUser>& users)
{
    QSet<QString> ids;
    for (const TolvaneUser& user : users) {
        const QString id = user.id().trimmed();
        if (!id.isEmpty()) {
            ids.insert(id);
        }
    }
    return ids;
}

} // namespace

bool samePrivacySettings(const PrivacySettings& a, const PrivacySettings& b)
{
    return privacyVisibilityMode(a) == privacyVisibilityMode(b) && a.showFollowersList() == b.showFollowersList()
        && a.presenceVisibility() == b.presenceVisibility() && a.profilePhotoVisibility() == b.profilePhotoVisibility()
        && a.bioVisibility() == b.bioVisibility() && a.birthdayVisibility() == b.birthdayVisibility()
        && a.countryVisibility() == b.countryVisibility() && a.cityVisibility() == b.cityVisibility()
        && a.messagePrivacy() == b.messagePrivacy() && a.forwardsPrivacy() == b.forwardsPrivacy()
        && a.voiceMessagesPrivacy() == b.voiceMessagesPrivacy() && a.groupInvitePrivacy() == b.groupInvitePrivacy()
        && a.veskRoleInvitePrivacy() == b.veskRoleInvitePrivacy() && a.callsPrivacy() == b.callsPrivacy()
        && a.shareTypingStatus() == b.shareTypingStatus() && a.shareReadReceipts() == b.shareReadReceipts()
        && idSet(a.groupInviteAllowedUsers()) == idSet(b.groupInviteAllowedUsers())
        && idSet(a.veskRoleInviteAllowedUsers()) == idSet(b.veskRoleInviteAllowedUsers());
}

} // namespace vesk
