#include "core/models/creator_channel_post_item.h"

#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

using namespace models;

CreatorChannelPostItem CreatorChannelPostItem::fromJson(const JsonObject& j)
{
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const JsonObject& reactions = map(j[u"reactions"]);
    const JsonObject& moderation = map(j[u"moderation"]);
    Fields f;
    f.matureContent = isExactlyTrue(j[u"mature_content"]);
    f.id = models::id(j[u"id"]);
    f.title = str(j[u"title"]);
    f.body = str(first(j, {u"body", u"text", u"description"}));
    f.author = TolvaneUser::fromJson(map(j[u"author"]));
    f.vesk = veskFromJson(j);
    f.accessLevel = str(first(j, {u"access_level", u"access_mode"}), QStringLiteral("public"));
    f.createdAt = date(j[u"created_at"]);
    f.imageUrl = mediaUrl(first(j, {u"image_url", u"cover_url"}));
    f.videoUrl = mediaUrl(j[u"video_url"]);
    f.releaseType = str(j[u"release_type"]);
    f.shareUrl = str(j[u"share_url"]);
    f.viewerReaction = str(viewerMap[u"reaction"]);
    f.canView = readBool(first(viewerMap, {u"can_view", u"can_open"}), true);
    f.isLocked = readBool(viewerMap[u"is_locked"], false);
    f.canDelete = readBool(viewerMap[u"can_delete"], false);
    for (const JsonObject::Entry& entry : reactions) {
        const QString key = entry.key.trimmed();
        if (key.isEmpty()) {
            continue;
        }
        const qint64 count = readInt(entry.value, 0);
        auto found = std::find_if(f.reactions.begin(), f.reactions.end(),
                                  [&](const auto& reaction) { return reaction.first == key; });
        if (found != f.reactions.end()) {
            found->second = count;
        } else {
            f.reactions.emplace_back(key, count);
        }
    }
    f.adDisclosure = AdDisclosure::fromJson(j[u"ad_disclosure"], {.fallbackIsAd = isExactlyTrue(j[u"is_ad"])});
    f.isAiGenerated = readBool(first(j, {u"is_ai_generated", u"ai_generated"}), false);
    f.moderationStatus =
        str(first({{moderation, u"status"}, {j, u"moderation_status"}}), QStringLiteral("not_required"));
    f.moderationReason = str(first({{moderation, u"reason"}, {j, u"moderation_reason"}}));
    f.moderationDeadlineAt = optionalDate(first({{moderation, u"deadline_at"}, {j, u"moderation_deadline_at"}}));
    return CreatorChannelPostItem(std::move(f));
}

TolvaneUser CreatorChannelPostItem::sourceUser() const
{
    if (!m.vesk) {
        return m.author;
    }
    TolvaneUser user = m.vesk->asUser();
    if (user.avatarUrl().trimmed().isEmpty() && !m.author.avatarUrl().trimmed().isEmpty()) {
        TolvaneUser::Fields f = user.fields();
        f.avatarUrl = m.author.avatarUrl();
        return TolvaneUser(std::move(f));
    }
    return user;
}

bool CreatorChannelPostItem::isVideoRelease() const noexcept
{
    return m.releaseType == QLatin1String("video") || !m.videoUrl.isEmpty();
}

qint64 CreatorChannelPostItem::reactionTotal() const noexcept
{
    qint64 total = 0;
    for (const auto& reaction : m.reactions) {
        total = saturatingAdd(total, reaction.second);
    }
    return total;
}

} // namespace vesk
