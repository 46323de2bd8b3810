#include "core/community/vesk_community_member_page.h"

#include "core/community/community_readers.h"
#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

using namespace community;

namespace {

[[nodiscard]] QString textOrEmpty(const JsonValue& value)
{
    return value.isNull() ? QString() : models::textForm(value);
}

} // namespace

VeskCommunityMemberItem VeskCommunityMemberItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.user = communityUser(j[u"user"]);
    for (const JsonObject& row : communityRecordMaps(j[u"roles"], 100)) {
        VeskCommunityRoleItem role = VeskCommunityRoleItem::fromJson(row);
        if (!role.id().isEmpty()) {
            f.roles.push_back(std::move(role));
        }
    }
    // A missing status is active; any unknown one counts as banned.
    const QString status = communityText(j[u"status"], 32, QStringLiteral("active")).toLower();
    f.status = (status == QLatin1String("active") || status == QLatin1String("timeout")
                || status == QLatin1String("banned"))
        ? status
        : QStringLiteral("banned");
    f.isOwner = communityBool(j[u"is_owner"], false);
    return VeskCommunityMemberItem(std::move(f));
}

QString VeskCommunityMemberItem::userId() const
{
    return textOrEmpty(m.user[u"id"]);
}

QString VeskCommunityMemberItem::username() const
{
    return textOrEmpty(m.user[u"username"]);
}

QString VeskCommunityMemberItem::name() const
{
    const JsonValue& name = models::first(m.user, {u"name", u"display_name"});
    return name.isNull() ? username() : models::textForm(name);
}

VeskCommunityMemberPage VeskCommunityMemberPage::fromJson(const JsonObject& j)
{
    const qint64 limit = std::clamp<qint64>(communityInt(j[u"limit"], 50), 1, 200);
    Fields f;
    f.offset = std::clamp<qint64>(communityInt(j[u"offset"], 0), 0, 10'000);
    for (const JsonObject& row : communityRecordMaps(j[u"results"], limit)) {
        VeskCommunityMemberItem member = VeskCommunityMemberItem::fromJson(row);
        if (!member.userId().isEmpty()) {
            f.members.push_back(std::move(member));
        }
    }
    f.count = std::clamp<qint64>(communityInt(j[u"count"], static_cast<qint64>(f.members.size())), 0, 100'000'000);
    return VeskCommunityMemberPage(std::move(f));
}

} // namespace vesk
