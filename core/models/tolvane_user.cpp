#include "core/models/tolvane_user.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

TolvaneUser TolvaneUser::fromJson(const JsonObject& j)
{
    const JsonObject& presence = map(j[u"presence"]);
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.displayName = capitalizeUserName(
        displayStr(first(j, {u"display_name", u"name", u"full_name", u"first_name", u"username"})));
    f.username = str(j[u"username"]);
    f.bio = str(first(j, {u"bio", u"description"}));
    f.avatarUrl = mediaUrl(
        first(j, {u"avatar_preview_url", u"avatar_url", u"avatar", u"photo_url", u"image_url", u"picture_url"}));
    // Presence of "creator" or "creator_status" counts whatever it holds.
    f.isCreator = isExactlyTrue(j[u"is_creator"]) || isExactlyTrue(j[u"is_super_creator"])
        || isPresent(j[u"creator"]) || isPresent(j[u"creator_status"]);
    f.followers = readInt(first(j, {u"followers_count", u"followers"}), 0);
    f.following = readInt(first(j, {u"following_count", u"following"}), 0);
    f.isVerified = readBool(first(j, {u"is_verified", u"verified"}), false);
    f.country = str(j[u"country"]);
    f.city = str(j[u"city"]);
    f.birthDate = optionalDate(first(j, {u"birth_date", u"birthday", u"date_of_birth"}));
    f.isOnline = readBool(first({{presence, u"is_online"}, {j, u"is_online"}}), false);
    f.presenceVisible =
        readBool(first({{presence, u"visible"}, {presence, u"presence_visible"}, {j, u"presence_visible"}}), true);
    f.lastSeenAt = optionalDate(first({{presence, u"last_seen_at"}, {j, u"last_seen_at"}}));
    f.hasPresence = !presence.isEmpty() || hasKey(j, u"is_online") || hasKey(j, u"presence_visible")
        || hasKey(j, u"last_seen_at");
    f.isActive = readBool(first(j, {u"is_active", u"account_active", u"active"}), true);
    f.accountStatus = str(first(j, {u"account_status", u"status", u"moderation_status"})).toLower();
    f.isDeleted = readBool(first(j, {u"is_deleted", u"deleted"}), false) || isPresent(j[u"deleted_at"])
        || f.accountStatus == QLatin1String("deleted") || f.accountStatus == QLatin1String("removed")
        || f.accountStatus == QLatin1String("deactivated");
    f.isBlocked = readBool(first(j, {u"is_blocked", u"blocked", u"is_profile_suspended"}), false);
    return TolvaneUser(std::move(f));
}

bool TolvaneUser::canAppearInUserSearch() const
{
    if (m.username.trimmed().isEmpty() || !m.isActive || m.isDeleted || m.isBlocked) {
        return false;
    }
    static const QStringList kHidden = {
        QStringLiteral("deleted"),  QStringLiteral("removed"),     QStringLiteral("inactive"),
        QStringLiteral("disabled"), QStringLiteral("deactivated"), QStringLiteral("suspended"),
        QStringLiteral("blocked"),
    };
    return !kHidden.contains(m.accountStatus.trimmed().toLower());
}

} // namespace vesk
