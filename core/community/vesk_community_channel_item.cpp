#include "core/community/vesk_community_channel_item.h"

#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

using namespace community;

namespace {

[[nodiscard]] qint64 clampedInt(const JsonValue& value, qint64 high)
{
    return std::clamp<qint64>(communityInt(value, 0), 0, high);
}

// The lower-cased value when it is one of the allowed words, else the
// fallback for unknown values.
[[nodiscard]] QString oneOf(const JsonValue& value, const QString& missing, const QString& unknown,
                            std::initializer_list<QStringView> allowed)
{
    const QString text = communityText(value, 32, missing).toLower();
    for (QStringView word : allowed) {
        if (text == word) {
            return text;
        }
    }
    return unknown;
}

} // namespace

VeskCommunityChannelItem VeskCommunityChannelItem::fromJson(const JsonObject& j)
{
    const JsonObject& voice = communityMap(j[u"voice"]);
    const JsonObject& call = communityMap(models::first({{j, u"active_call"}, {voice, u"active_call"}}));
    const bool voiceActive = communityBool(voice[u"active"], false);

    Fields f;
    f.id = communityText(j[u"id"], 128);
    f.sectionId = communityText(j[u"section_id"], 128);
    f.name = communityText(j[u"name"], 64, QStringLiteral("Канал"));
    f.description = communityText(j[u"description"], 500);
    f.kind = oneOf(j[u"kind"], QStringLiteral("text"), QStringLiteral("text"),
                   {u"text", u"voice", u"conversation", u"announcement"});
    // Missing means subscribers; an unknown value means restricted.
    f.access = oneOf(j[u"access"], QStringLiteral("subscribers"), QStringLiteral("restricted"),
                     {u"public", u"subscribers", u"restricted"});
    f.position = clampedInt(j[u"position"], 10'000);
    f.showWhenLocked = communityBool(j[u"show_when_locked"], false);
    f.slowModeSeconds = clampedInt(j[u"slow_mode_seconds"], 86'400);
    f.userLimit = clampedInt(j[u"user_limit"], 1'000);
    f.threadId = communityText(j[u"thread_id"], 128);
    f.locked = communityBool(j[u"locked"], false);
    f.permissions = communityPermissions(j[u"permissions"]);
    f.basePermissions = communityPermissions(j[u"base_permissions"]);
    f.unreadCount = clampedInt(j[u"unread_count"], 100'000'000);
    f.mentionCount = clampedInt(models::first(j, {u"mention_count", u"unread_mention_count"}), 100'000'000);
    f.threadPayload = communityThreadPayload(j[u"thread"]);
    // The two counts read the same keys in opposite precedence.
    f.voiceState = JsonObject{
        {QStringLiteral("participant_count"),
         clampedInt(models::first({{voice, u"participant_count"}, {call, u"participant_count"}}), 1'000)},
    };
    f.activeCallParticipantCount =
        clampedInt(models::first({{call, u"participant_count"}, {voice, u"participant_count"}}), 1'000);
    const JsonValue& callId = call[u"id"];
    if (!callId.isNull()) {
        f.activeCallId = communityText(callId, 128);
    } else if (voiceActive) {
        f.activeCallId = communityText(models::first(voice, {u"call_id", u"active_call_id"}), 128);
    }
    return VeskCommunityChannelItem(std::move(f));
}

bool VeskCommunityChannelItem::isVoice() const
{
    return m.kind == QLatin1String("voice");
}

std::vector<VeskCommunityChannelItem> readCommunityChannels(const JsonValue& value, qsizetype limit)
{
    std::vector<VeskCommunityChannelItem> out;
    for (const JsonObject& row : communityRecordMaps(value, limit)) {
        VeskCommunityChannelItem channel = VeskCommunityChannelItem::fromJson(row);
        if (!channel.id().isEmpty()) {
            out.push_back(std::move(channel));
        }
    }
    return out;
}

VeskCommunitySectionItem VeskCommunitySectionItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = communityText(j[u"id"], 128);
    f.channels = readCommunityChannels(j[u"channels"], 200);
    return VeskCommunitySectionItem(std::move(f));
}

} // namespace vesk
