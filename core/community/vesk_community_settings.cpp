#include "core/community/vesk_community_settings.h"

#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

using namespace community;

VeskCommunitySettings VeskCommunitySettings::fromJson(const JsonObject& j)
{
    const JsonObject& policies = communityMap(j[u"policies"]);
    Fields f;
    f.enabled = communityBool(j[u"enabled"], false);
    f.permissionRevision = std::clamp<qint64>(communityInt(j[u"permission_revision"], 1), 1, 2'147'483'647);
    f.visitorPermissions = communityPermissions(models::first({{j, u"visitor_permissions"}, {policies, u"visitor"}}));
    f.subscriberPermissions =
        communityPermissions(models::first({{j, u"subscriber_permissions"}, {policies, u"subscriber"}}));
    f.teamPermissions = communityPermissions(models::first({{j, u"team_permissions"}, {policies, u"team"}}));
    f.canEditEnabled = communityBool(j[u"can_edit_enabled"], false);
    f.canEditPolicies = communityBool(j[u"can_edit_policies"], false);
    return VeskCommunitySettings(std::move(f));
}

} // namespace vesk
