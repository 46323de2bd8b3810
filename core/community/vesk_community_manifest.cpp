#include "core/community/vesk_community_manifest.h"

#include <algorithm>

namespace vesk {

using namespace community;

namespace {

[[nodiscard]] bool isLimitKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 64 || key[0] < u'a' || key[0] > u'z') {
        return false;
    }
    for (QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')) {
            return false;
        }
    }
    return true;
}

[[nodiscard]] QMap<QString, qint64> readLimits(const JsonValue& value)
{
    QMap<QString, qint64> out;
    qsizetype seen = 0;
    for (const JsonObject::Entry& entry : communityMap(value)) {
        if (seen++ >= 64) {
            break;
        }
        if (isLimitKey(entry.key)) {
            out.insert(entry.key, std::clamp<qint64>(communityInt(entry.value, 0), 0, 1'000'000));
        }
    }
    return out;
}

void sortForDisplay(std::vector<VeskCommunityChannelItem>& channels)
{
    std::stable_sort(channels.begin(), channels.end(),
                     [](const VeskCommunityChannelItem& a, const VeskCommunityChannelItem& b) {
                         if (a.isVoice() != b.isVoice()) {
                             return !a.isVoice();
                         }
                         if (a.position() != b.position()) {
                             return a.position() < b.position();
                         }
                         return a.name() < b.name();
                     });
}

} // namespace

VeskCommunityManifest VeskCommunityManifest::fromJson(const JsonObject& j)
{
    Fields f;
    f.veskId = communityText(j[u"vesk_id"], 128);
    f.enabled = communityBool(j[u"enabled"], false);
    f.viewerPermissions = communityPermissions(j[u"permissions"]);
    for (const JsonObject& row : communityRecordMaps(j[u"roles"], 100)) {
        VeskCommunityRoleItem role = VeskCommunityRoleItem::fromJson(row);
        if (!role.id().isEmpty()) {
            f.roles.push_back(std::move(role));
        }
    }
    for (const JsonObject& row : communityRecordMaps(j[u"sections"], 100)) {
        VeskCommunitySectionItem section = VeskCommunitySectionItem::fromJson(row);
        if (!section.id().isEmpty()) {
            f.sections.push_back(std::move(section));
        }
    }
    const JsonValue& channels = j[u"channels"];
    if (channels.isArray() && !channels.toArray().isEmpty()) {
        // A non-empty list is the answer even when none of it has an id.
        f.channels = readCommunityChannels(channels, 200);
    } else {
        for (const VeskCommunitySectionItem& section : f.sections) {
            f.channels.insert(f.channels.end(), section.channels().begin(), section.channels().end());
        }
    }
    sortForDisplay(f.channels);
    f.unreadCount = std::clamp<qint64>(communityInt(j[u"unread_count"], 0), 0, 100'000'000);
    f.limits = readLimits(j[u"limits"]);
    return VeskCommunityManifest(std::move(f));
}

VeskCommunityManifest VeskCommunityManifest::empty(const QString& veskId)
{
    Fields f;
    f.veskId = veskId;
    return VeskCommunityManifest(std::move(f));
}

bool VeskCommunityManifest::can(QStringView name) const
{
    return m.viewerPermissions.value(name.toString(), false);
}

} // namespace vesk
