#include "core/models/notification_settings_snapshot.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

namespace vesk {

using namespace models;

namespace {

using Settings = NotificationSettingsSnapshot::Fields;

struct Switch {
    bool Settings::*field;
    QStringView key;
};

// Reader and writer share this table, in the writer's order.
constexpr Switch kSwitches[] = {
    {&Settings::pushEnabled, u"push_enabled"},
    {&Settings::socialEnabled, u"social_enabled"},
    {&Settings::messagesEnabled, u"messages_enabled"},
    {&Settings::messagePreviewsEnabled, u"message_previews_enabled"},
    {&Settings::callsEnabled, u"calls_enabled"},
    {&Settings::followsEnabled, u"follows_enabled"},
    {&Settings::reactionsEnabled, u"reactions_enabled"},
    {&Settings::commentsEnabled, u"comments_enabled"},
    {&Settings::mentionsEnabled, u"mentions_enabled"},
    {&Settings::repostsEnabled, u"reposts_enabled"},
    {&Settings::veskUpdatesEnabled, u"vesk_updates_enabled"},
    {&Settings::donationsEnabled, u"donations_enabled"},
    {&Settings::groupInvitesEnabled, u"group_invites_enabled"},
    {&Settings::veskRoleInvitesEnabled, u"vesk_role_invites_enabled"},
    {&Settings::moderationEnabled, u"moderation_enabled"},
};

} // namespace

NotificationCounts NotificationCounts::fromJson(const JsonObject& j)
{
    Fields f;
    f.total = readInt(j[u"total"], 0);
    f.social = readInt(j[u"social"], 0);
    f.moderation = readInt(j[u"moderation"], 0);
    f.messages = readInt(j[u"messages"], 0);
    return NotificationCounts(f);
}

NotificationSettingsSnapshot NotificationSettingsSnapshot::fromJson(const JsonObject& j)
{
    Fields f;
    for (const Switch& s : kSwitches) {
        f.*s.field = readBool(j[s.key], true);
    }
    return NotificationSettingsSnapshot(f);
}

JsonObject NotificationSettingsSnapshot::toJson() const
{
    JsonObject out;
    for (const Switch& s : kSwitches) {
        out.insert(s.key.toString(), m.*s.field);
    }
    return out;
}

NotificationSettingsSnapshot NotificationSettingsSnapshot::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.pushEnabled, p.pushEnabled);
    applyPatch(f.socialEnabled, p.socialEnabled);
    applyPatch(f.messagesEnabled, p.messagesEnabled);
    applyPatch(f.messagePreviewsEnabled, p.messagePreviewsEnabled);
    applyPatch(f.callsEnabled, p.callsEnabled);
    applyPatch(f.followsEnabled, p.followsEnabled);
    applyPatch(f.reactionsEnabled, p.reactionsEnabled);
    applyPatch(f.commentsEnabled, p.commentsEnabled);
    applyPatch(f.mentionsEnabled, p.mentionsEnabled);
    applyPatch(f.veskUpdatesEnabled, p.veskUpdatesEnabled);
    applyPatch(f.groupInvitesEnabled, p.groupInvitesEnabled);
    applyPatch(f.veskRoleInvitesEnabled, p.veskRoleInvitesEnabled);
    return NotificationSettingsSnapshot(f);
}

} // namespace vesk
