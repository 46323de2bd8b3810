#include "core/models/block_list_items.h"

#include "core/models/json_readers.h"
#include "core/models/tolvane_user.h"

namespace vesk {

using namespace models;

CloseFriendInfo CloseFriendInfo::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = readInt(j[u"id"], 0);
    f.username = str(j[u"username"]);
    f.avatarUrl = mediaUrl(j[u"avatar_url"]);
    return CloseFriendInfo(std::move(f));
}

TolvaneUser CloseFriendInfo::user() const
{
    TolvaneUser::Fields f;
    f.id = QStringLiteral("close-friend-") + QString::number(m.id);
    f.displayName = m.username;
    f.username = m.username;
    f.avatarUrl = m.avatarUrl;
    return TolvaneUser(std::move(f));
}

BlockedUserItem BlockedUserItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.displayName = displayStr(first(j, {u"name", u"display_name", u"username"}), QStringLiteral("Vesk"));
    f.username = str(j[u"username"]);
    return BlockedUserItem(std::move(f));
}

BlockedVeskItem BlockedVeskItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.title = displayStr(first(j, {u"title", u"name"}), QStringLiteral("Vesk"));
    f.slug = str(first(j, {u"slug", u"username"}));
    return BlockedVeskItem(std::move(f));
}

} // namespace vesk
