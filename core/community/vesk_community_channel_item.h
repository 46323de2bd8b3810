#pragma once

#include "core/community/community_readers.h"
#include "core/json/json_value.h"

#include <QString>

#include <vector>

namespace vesk {

// A text, voice, conversation or announcement channel of a community space,
// with the viewer's effective permissions in it as the service sent them.
class VeskCommunityChannelItem {
public:
    struct Fields {
        QString id;
        QString sectionId;
        QString name = QStringLiteral("Канал");
        QString description;
        // "text", "voice", "conversation" or "announcement".
        QString kind = QStringLiteral("text");
        // "public", "subscribers" or "restricted".
        QString access = QStringLiteral("subscribers");
        qint64 position = 0;
        // A locked channel stays listed in the directory.
        bool showWhenLocked = false;
        qint64 slowModeSeconds = 0;
        qint64 userLimit = 0;
        // The chat thread carrying the channel's messages.
        QString threadId;
        // The viewer's access is restricted by role.
        bool locked = false;
        community::CommunityPermissionMap permissions;
        community::CommunityPermissionMap basePermissions;
        qint64 unreadCount = 0;
        qint64 mentionCount = 0;
        JsonObject threadPayload;
        // {"participant_count": n}
        JsonObject voiceState;
        QString activeCallId;
        qint64 activeCallParticipantCount = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunityChannelItem() = default;
    explicit VeskCommunityChannelItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskCommunityChannelItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& sectionId() const noexcept { return m.sectionId; }
    [[nodiscard]] const QString& name() const noexcept { return m.name; }
    [[nodiscard]] const QString& description() const noexcept { return m.description; }
    [[nodiscard]] const QString& kind() const noexcept { return m.kind; }
    [[nodiscard]] const QString& access() const noexcept { return m.access; }
    [[nodiscard]] qint64 position() const noexcept { return m.position; }
    [[nodiscard]] bool showWhenLocked() const noexcept { return m.showWhenLocked; }
    [[nodiscard]] qint64 slowModeSeconds() const noexcept { return m.slowModeSeconds; }
    [[nodiscard]] qint64 userLimit() const noexcept { return m.userLimit; }
    [[nodiscard]] const QString& threadId() const noexcept { return m.threadId; }
    [[nodiscard]] bool locked() const noexcept { return m.locked; }
    [[nodiscard]] const community::CommunityPermissionMap& permissions() const noexcept { return m.permissions; }
    [[nodiscard]] const community::CommunityPermissionMap& basePermissions() const noexcept { return m.basePermissions; }
    [[nodiscard]] qint64 unreadCount() const noexcept { return m.unreadCount; }
    [[nodiscard]] qint64 mentionCount() const noexcept { return m.mentionCount; }
    [[nodiscard]] const JsonObject& threadPayload() const noexcept { return m.threadPayload; }
    [[nodiscard]] const JsonObject& voiceState() const noexcept { return m.voiceState; }
    [[nodiscard]] const QString& activeCallId() const noexcept { return m.activeCallId; }
    [[nodiscard]] qint64 activeCallParticipantCount() const noexcept { return m.activeCallParticipantCount; }

    [[nodiscard]] bool isVoice() const;

    friend bool operator==(const VeskCommunityChannelItem&, const VeskCommunityChannelItem&) = default;

private:
    Fields m;
};

// A section of a community space; its channels in the service's order.
class VeskCommunitySectionItem {
public:
    struct Fields {
        QString id;
        std::vector<VeskCommunityChannelItem> channels;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunitySectionItem() = default;
    explicit VeskCommunitySectionItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskCommunitySectionItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const std::vector<VeskCommunityChannelItem>& channels() const noexcept { return m.channels; }

    friend bool operator==(const VeskCommunitySectionItem&, const VeskCommunitySectionItem&) = default;

private:
    Fields m;
};

// The first `limit` entries of a channel list, those without an id dropped.
[[nodiscard]] std::vector<VeskCommunityChannelItem> readCommunityChannels(const JsonValue& value, qsizetype limit);

} // namespace vesk
