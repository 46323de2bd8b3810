#include "core/models/privacy_change.h"

#include "core/json/json_writer.h"

namespace vesk {

PrivacyChange::PrivacyChange(const PrivacySettings& before, const PrivacySettings& after) : m_target(after)
{
    const JsonObject written = m_target.toJson();
    const JsonObject previous = before.toJson();
    for (const JsonObject::Entry& entry : written) {
        // Whole values compared as JSON text: a reordered id list counts.
        if (writeJson(entry.value) != writeJson(previous.value(entry.key))) {
            m_fields.insert(entry.key, entry.value);
        }
    }
}

PrivacySettings PrivacyChange::applyTo(const PrivacySettings& settings) const
{
    JsonObject written = settings.toJson();
    for (const JsonObject::Entry& entry : m_fields) {
        written.insert(entry.key, entry.value);
    }
    const PrivacySettings read = PrivacySettings::fromJson(written);
    const bool groupEdited = m_fields.contains(u"group_invite_allowed_user_ids");
    const bool veskEdited = m_fields.contains(u"vesk_role_invite_allowed_user_ids");
    return read.copyWith({
        .groupInviteAllowedUsers =
            groupEdited ? m_target.groupInviteAllowedUsers() : settings.groupInviteAllowedUsers(),
        .veskRoleInviteAllowedUsers =
            veskEdited ? m_target.veskRoleInviteAllowedUsers() : settings.veskRoleInviteAllowedUsers(),
    });
}

} // namespace vesk
