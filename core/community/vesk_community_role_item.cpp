#include "core/community/vesk_community_role_item.h"

#include <algorithm>

namespace vesk {

using namespace community;

VeskCommunityRoleItem VeskCommunityRoleItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = communityText(j[u"id"], 128);
    f.name = communityText(j[u"name"], 64, QStringLiteral("Роль"));
    f.color = communityColor(j[u"color"]);
    f.permissions = communityPermissions(j[u"permissions"]);
    f.displaySeparately = communityBool(j[u"display_separately"], false);
    f.mentionable = communityBool(j[u"mentionable"], false);
    f.selfAssignable = communityBool(j[u"self_assignable"], false);
    f.memberCount = std::clamp<qint64>(communityInt(j[u"member_count"], 0), 0, 100'000'000);
    return VeskCommunityRoleItem(std::move(f));
}

} // namespace vesk
