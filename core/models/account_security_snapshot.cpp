#include "core/models/account_security_snapshot.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

namespace vesk {

using namespace models;

AccountSessionItem AccountSessionItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.deviceLabel = str(j[u"device_label"], QStringLiteral("Vesk"));
    f.platform = str(j[u"platform"]);
    f.lastSeenAt = date(j[u"last_seen_at"]);
    f.isCurrent = readBool(j[u"is_current"], false);
    f.isActive = readBool(j[u"is_active"], true);
    return AccountSessionItem(std::move(f));
}

AccountSecuritySnapshot AccountSecuritySnapshot::fromJson(const JsonObject& j)
{
    const JsonObject& deletion = map(j[u"account_deletion"]);
    const JsonObject& blocked = map(j[u"blocked"]);
    Fields f;
    f.loaded = true;
    f.passwordEnabled = readBool(j[u"password_enabled"], false);
    f.mfaEnabled = readBool(j[u"mfa_enabled"], false);
    f.mfaAvailable = readBool(j[u"mfa_available"], false);
    f.mfaBackupCodesRemaining = readInt(j[u"mfa_backup_codes_remaining"], 0);
    f.recoveryEmail = str(j[u"recovery_email"]);
    f.recoveryEmailVerified = readBool(j[u"recovery_email_verified"], false);
    f.privacy = PrivacySettings::fromJson(map(j[u"privacy"]));
    for (const JsonObject& row : list(j[u"sessions"])) {
        f.sessions.push_back(AccountSessionItem::fromJson(row));
    }
    for (const JsonObject& row : list(blocked[u"users"])) {
        f.blockedUsers.push_back(BlockedUserItem::fromJson(row));
    }
    for (const JsonObject& row : list(blocked[u"vesks"])) {
        f.blockedVesks.push_back(BlockedVeskItem::fromJson(row));
    }
    f.deletionPending = readBool(deletion[u"pending"], false);
    f.restoreUntil = optionalDate(deletion[u"restore_until"]);
    f.deletionGraceDays = readInt(deletion[u"grace_days"], 30);
    return AccountSecuritySnapshot(std::move(f));
}

AccountSecuritySnapshot AccountSecuritySnapshot::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.privacy, p.privacy);
    applyPatch(f.blockedUsers, p.blockedUsers);
    return AccountSecuritySnapshot(std::move(f));
}

} // namespace vesk
