#include "core/community/vesk_community_audit_page.h"

#include "core/community/community_readers.h"
#include "core/models/json_readers.h"

namespace vesk {

using namespace community;

VeskCommunityAuditEventItem VeskCommunityAuditEventItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = communityText(j[u"id"], 128);
    f.action = communityText(j[u"action"], 128, QStringLiteral("unknown"));
    f.actor = communityUser(j[u"actor"]);
    f.targetType = communityText(j[u"target_type"], 128);
    f.targetId = communityText(j[u"target_id"], 128);
    f.reason = communityText(j[u"reason"], 1000);
    const JsonValue& created = j[u"created_at"];
    // Untrimmed: a leading space makes the moment absent.
    f.createdAt = Instant::parseIso8601(created.isNull() ? QString() : models::textForm(created));
    return VeskCommunityAuditEventItem(std::move(f));
}

VeskCommunityAuditPage VeskCommunityAuditPage::fromJson(const JsonObject& j)
{
    std::vector<VeskCommunityAuditEventItem> events;
    for (const JsonObject& row : communityRecordMaps(j[u"results"], 200)) {
        VeskCommunityAuditEventItem event = VeskCommunityAuditEventItem::fromJson(row);
        if (!event.id().isEmpty()) {
            events.push_back(std::move(event));
        }
    }
    return VeskCommunityAuditPage(std::move(events));
}

} // namespace vesk
