#include "core/models/privacy_settings.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

#include <limits>

namespace vesk {

using namespace models;

namespace {

// Users without an id or a user name cannot be invited and are dropped.
[[nodiscard]] std::vector<TolvaneUser> allowedUsers(const JsonValue& value)
{
    std::vector<TolvaneUser> out;
    for (const JsonObject& row : list(value)) {
        TolvaneUser user = TolvaneUser::fromJson(row);
        if (!user.id().isEmpty() && !user.username().isEmpty()) {
            out.push_back(std::move(user));
        }
    }
    return out;
}

// The ids that read as integers by readInt's rule; the others are left out.
[[nodiscard]] JsonArray allowedUserIds(const std::vector<TolvaneUser>& users)
{
    constexpr qint64 kLow = std::numeric_limits<qint64>::min();
    constexpr qint64 kHigh = std::numeric_limits<qint64>::max();
    JsonArray out;
    for (const TolvaneUser& user : users) {
        const JsonValue id(user.id());
        // Two different fallbacks agree only when the text is an integer.
        const qint64 a = readInt(id, kLow);
        if (a == readInt(id, kHigh)) {
            out.append(a);
        }
    }
    return out;
}

} // namespace

PrivacySettings PrivacySettings::fromJson(const JsonObject& j)
{
    Fields f;
    const JsonValue& visibility = j[u"profile_visibility"];
    const bool hidden = visibility.isString() && visibility.toString() == QLatin1String("hidden");
    const bool followers = visibility.isString() && visibility.toString() == QLatin1String("followers");
    f.privateProfile = readBool(j[u"is_private_profile"], false) || hidden || followers;
    f.profileHidden = hidden;
    f.showFollowersList = readBool(j[u"show_followers_list"], false);
    f.presenceVisibility = str(j[u"presence_visibility"], f.presenceVisibility);
    f.profilePhotoVisibility = str(j[u"profile_photo_visibility"], f.profilePhotoVisibility);
    f.bioVisibility = str(j[u"bio_visibility"], f.bioVisibility);
    f.birthdayVisibility = str(j[u"birthday_visibility"], f.birthdayVisibility);
    f.countryVisibility = str(j[u"country_visibility"], f.countryVisibility);
    f.cityVisibility = str(j[u"city_visibility"], f.cityVisibility);
    f.messagePrivacy = str(j[u"message_privacy"], f.messagePrivacy);
    f.forwardsPrivacy = str(j[u"forwards_privacy"], f.forwardsPrivacy);
    f.voiceMessagesPrivacy = str(j[u"voice_messages_privacy"], f.voiceMessagesPrivacy);
    f.groupInvitePrivacy = str(j[u"group_invite_privacy"], f.groupInvitePrivacy);
    f.groupInviteAllowedUsers = allowedUsers(j[u"group_invite_allowed_users"]);
    f.veskRoleInvitePrivacy = str(j[u"vesk_role_invite_privacy"], f.veskRoleInvitePrivacy);
    f.veskRoleInviteAllowedUsers = allowedUsers(j[u"vesk_role_invite_allowed_users"]);
    f.callsPrivacy = str(j[u"calls_privacy"], f.callsPrivacy);
    f.shareTypingStatus = readBool(j[u"share_typing_status"], true);
    f.shareReadReceipts = readBool(j[u"share_read_receipts"], true);
    return PrivacySettings(std::move(f));
}

JsonObject PrivacySettings::toJson() const
{
    QString visibility = QStringLiteral("public");
    if (m.profileHidden) {
        visibility = QStringLiteral("hidden");
    } else if (m.privateProfile) {
        visibility = QStringLiteral("followers");
    }
    return JsonObject{
        {QStringLiteral("is_private_profile"), m.privateProfile || m.profileHidden},
        {QStringLiteral("profile_visibility"), visibility},
        {QStringLiteral("show_followers_list"), m.showFollowersList},
        {QStringLiteral("presence_visibility"), m.presenceVisibility},
        {QStringLiteral("profile_photo_visibility"), m.profilePhotoVisibility},
        {QStringLiteral("bio_visibility"), m.bioVisibility},
        {QStringLiteral("birthday_visibility"), m.birthdayVisibility},
        {QStringLiteral("country_visibility"), m.countryVisibility},
        {QStringLiteral("city_visibility"), m.cityVisibility},
        {QStringLiteral("message_privacy"), m.messagePrivacy},
        {QStringLiteral("forwards_privacy"), m.forwardsPrivacy},
        {QStringLiteral("voice_messages_privacy"), m.voiceMessagesPrivacy},
        {QStringLiteral("group_invite_privacy"), m.groupInvitePrivacy},
        {QStringLiteral("group_invite_allowed_user_ids"), allowedUserIds(m.groupInviteAllowedUsers)},
        {QStringLiteral("vesk_role_invite_privacy"), m.veskRoleInvitePrivacy},
        {QStringLiteral("vesk_role_invite_allowed_user_ids"), allowedUserIds(m.veskRoleInviteAllowedUsers)},
        {QStringLiteral("calls_privacy"), m.callsPrivacy},
        {QStringLiteral("share_typing_status"), m.shareTypingStatus},
        {QStringLiteral("share_read_receipts"), m.shareReadReceipts},
    };
}

PrivacySettings PrivacySettings::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.privateProfile, p.privateProfile);
    applyPatch(f.profileHidden, p.profileHidden);
    applyPatch(f.showFollowersList, p.showFollowersList);
    applyPatch(f.presenceVisibility, p.presenceVisibility);
    applyPatch(f.profilePhotoVisibility, p.profilePhotoVisibility);
    applyPatch(f.bioVisibility, p.bioVisibility);
    applyPatch(f.birthdayVisibility, p.birthdayVisibility);
    applyPatch(f.countryVisibility, p.countryVisibility);
    applyPatch(f.cityVisibility, p.cityVisibility);
    applyPatch(f.messagePrivacy, p.messagePrivacy);
    applyPatch(f.forwardsPrivacy, p.forwardsPrivacy);
    applyPatch(f.voiceMessagesPrivacy, p.voiceMessagesPrivacy);
    applyPatch(f.groupInvitePrivacy, p.groupInvitePrivacy);
    applyPatch(f.groupInviteAllowedUsers, p.groupInviteAllowedUsers);
    applyPatch(f.veskRoleInvitePrivacy, p.veskRoleInvitePrivacy);
    applyPatch(f.veskRoleInviteAllowedUsers, p.veskRoleInviteAllowedUsers);
    applyPatch(f.callsPrivacy, p.callsPrivacy);
    applyPatch(f.shareTypingStatus, p.shareTypingStatus);
    applyPatch(f.shareReadReceipts, p.shareReadReceipts);
    return PrivacySettings(std::move(f));
}

} // namespace vesk
