#pragma once

#include "core/json/json_value.h"
#include "core/models/chat_message.h"
#include "core/models/nested.h"
#include "core/models/tolvane_user.h"
#include "core/util/instant.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// A member of a group with role and rights.
class GroupChatMemberInfo {
public:
    struct Fields {
        TolvaneUser user;
        // "owner", "admin" or "member".
        QString role = QStringLiteral("member");
        QMap<QString, bool> permissions;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    GroupChatMemberInfo() = default;
    explicit GroupChatMemberInfo(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] const TolvaneUser& user() const noexcept { return m.user; }
    [[nodiscard]] const QString& role() const noexcept { return m.role; }
    [[nodiscard]] const QMap<QString, bool>& permissions() const noexcept { return m.permissions; }
    [[nodiscard]] bool isOwner() const;
    [[nodiscard]] bool isAdmin() const;

    friend bool operator==(const GroupChatMemberInfo&, const GroupChatMemberInfo&) = default;

private:
    Fields m;
};

// One conversation as the chats list, the room, the settings and the call
// screens see it. The chat state's thread reader builds it; screens ask the
// predicates below instead of comparing kinds themselves.
class ChatThread {
public:
    // The defaults are those of a thread built without server data.
    struct Fields {
        // A group's id starts with "group-"; saved messages are
        // "local-saved-messages".
        QString id;
        QString title;
        QString subtitle;
        qint64 unread = 0;
        // 32-bit ARGB.
        quint32 accentColor = 0;
        bool muted = false;
        std::optional<Instant> mutedUntil;
        QString notificationMode = QStringLiteral("all");
        QString readReceiptsOverride = QStringLiteral("inherit");
        bool archived = false;
        bool pinned = false;
        QString requestStatus = QStringLiteral("active");
        std::optional<Instant> requestedAt;
        bool markedUnread = false;
        QString resumeMessageId;
        QString draftPreview;
        bool isOnline = false;
        bool isTyping = false;
        QString typingActivity = QStringLiteral("typing");
        QString typingName;
        bool presenceVisible = true;
        bool typingVisible = true;
        std::optional<Instant> lastSeenAt;
        std::optional<Instant> updatedAt;
        bool isGroup = false;
        std::vector<TolvaneUser> participants;
        std::vector<GroupChatMemberInfo> members;
        Nested<ChatMessage> lastMessage;
        QString localTitle;
        JsonObject recipientKey;
        // Members' public key records by trimmed participant id.
        QMap<QString, JsonObject> participantKeys;
        bool canManage = false;
        QString viewerRole;
        qint64 memberCount = 0;
        QMap<QString, bool> permissions;
        QMap<QString, bool> effectivePermissions;
        qint64 slowModeSeconds = 0;
        qint64 pendingJoinRequests = 0;
        bool topicsEnabled = false;
        qint64 topicCount = 0;
        QString kind = QStringLiteral("chat");
        QString veskId;
        QString veskTitle;
        QString description;
        QString avatarUrl;
        QString encryptionMode = QStringLiteral("cloud");
        bool secretChatReady = true;
        QString rootThreadId;
        QString spaceChannelId;
        QString channelKind;
        QString channelAccess;
        qint64 channelPosition = 0;
        qint64 userLimit = 0;
        bool isRoot = false;
        QString communityChannelId;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // What copyWith may replace. A clear flag wins over a value given in
    // the same patch; identity, kind, rights and placement never change.
    struct Patch {
        std::optional<QString> title{};
        std::optional<QString> subtitle{};
        std::optional<qint64> unread{};
        std::optional<bool> muted{};
        std::optional<Instant> mutedUntil{};
        std::optional<QString> notificationMode{};
        std::optional<QString> readReceiptsOverride{};
        std::optional<bool> archived{};
        std::optional<bool> pinned{};
        std::optional<QString> requestStatus{};
        std::optional<bool> markedUnread{};
        std::optional<QString> draftPreview{};
        std::optional<bool> isOnline{};
        std::optional<bool> isTyping{};
        std::optional<QString> typingActivity{};
        std::optional<QString> typingName{};
        std::optional<bool> presenceVisible{};
        std::optional<Instant> lastSeenAt{};
        std::optional<Instant> updatedAt{};
        std::optional<std::vector<TolvaneUser>> participants{};
        std::optional<ChatMessage> lastMessage{};
        std::optional<QString> localTitle{};
        std::optional<JsonObject> recipientKey{};
        std::optional<QMap<QString, JsonObject>> participantKeys{};
        bool clearMutedUntil = false;
        bool clearLastSeenAt = false;
        bool clearLastMessage = false;
    };

    ChatThread() = default;
    explicit ChatThread(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] ChatThread copyWith(const Patch& patch) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& subtitle() const noexcept { return m.subtitle; }
    [[nodiscard]] qint64 unread() const noexcept { return m.unread; }
    [[nodiscard]] quint32 accentColor() const noexcept { return m.accentColor; }
    [[nodiscard]] bool muted() const noexcept { return m.muted; }
    [[nodiscard]] const std::optional<Instant>& mutedUntil() const noexcept { return m.mutedUntil; }
    [[nodiscard]] const QString& notificationMode() const noexcept { return m.notificationMode; }
    [[nodiscard]] const QString& readReceiptsOverride() const noexcept { return m.readReceiptsOverride; }
    [[nodiscard]] bool archived() const noexcept { return m.archived; }
    [[nodiscard]] bool pinned() const noexcept { return m.pinned; }
    [[nodiscard]] const QString& requestStatus() const noexcept { return m.requestStatus; }
    [[nodiscard]] const std::optional<Instant>& requestedAt() const noexcept { return m.requestedAt; }
    [[nodiscard]] bool markedUnread() const noexcept { return m.markedUnread; }
    [[nodiscard]] const QString& resumeMessageId() const noexcept { return m.resumeMessageId; }
    [[nodiscard]] const QString& draftPreview() const noexcept { return m.draftPreview; }
    [[nodiscard]] bool isOnline() const noexcept { return m.isOnline; }
    [[nodiscard]] bool isTyping() const noexcept { return m.isTyping; }
    [[nodiscard]] const QString& typingActivity() const noexcept { return m.typingActivity; }
    [[nodiscard]] const QString& typingName() const noexcept { return m.typingName; }
    [[nodiscard]] bool presenceVisible() const noexcept { return m.presenceVisible; }
    [[nodiscard]] bool typingVisible() const noexcept { return m.typingVisible; }
    [[nodiscard]] const std::optional<Instant>& lastSeenAt() const noexcept { return m.lastSeenAt; }
    [[nodiscard]] const std::optional<Instant>& updatedAt() const noexcept { return m.updatedAt; }
    [[nodiscard]] bool isGroup() const noexcept { return m.isGroup; }
    [[nodiscard]] const std::vector<TolvaneUser>& participants() const noexcept { return m.participants; }
    [[nodiscard]] const std::vector<GroupChatMemberInfo>& members() const noexcept { return m.members; }
    // nullptr when there is none.
    [[nodiscard]] const ChatMessage* lastMessage() const noexcept { return m.lastMessage.get(); }
    [[nodiscard]] const QString& localTitle() const noexcept { return m.localTitle; }
    [[nodiscard]] const JsonObject& recipientKey() const noexcept { return m.recipientKey; }
    [[nodiscard]] const QMap<QString, JsonObject>& participantKeys() const noexcept { return m.participantKeys; }
    [[nodiscard]] bool canManage() const noexcept { return m.canManage; }
    [[nodiscard]] const QString& viewerRole() const noexcept { return m.viewerRole; }
    [[nodiscard]] qint64 memberCount() const noexcept { return m.memberCount; }
    [[nodiscard]] const QMap<QString, bool>& permissions() const noexcept { return m.permissions; }
    [[nodiscard]] const QMap<QString, bool>& effectivePermissions() const noexcept { return m.effectivePermissions; }
    [[nodiscard]] qint64 slowModeSeconds() const noexcept { return m.slowModeSeconds; }
    [[nodiscard]] qint64 pendingJoinRequests() const noexcept { return m.pendingJoinRequests; }
    [[nodiscard]] bool topicsEnabled() const noexcept { return m.topicsEnabled; }
    [[nodiscard]] qint64 topicCount() const noexcept { return m.topicCount; }
    [[nodiscard]] const QString& kind() const noexcept { return m.kind; }
    [[nodiscard]] const QString& veskId() const noexcept { return m.veskId; }
    [[nodiscard]] const QString& veskTitle() const noexcept { return m.veskTitle; }
    [[nodiscard]] const QString& description() const noexcept { return m.description; }
    [[nodiscard]] const QString& avatarUrl() const noexcept { return m.avatarUrl; }
    [[nodiscard]] const QString& encryptionMode() const noexcept { return m.encryptionMode; }
    [[nodiscard]] bool secretChatReady() const noexcept { return m.secretChatReady; }
    [[nodiscard]] const QString& rootThreadId() const noexcept { return m.rootThreadId; }
    [[nodiscard]] const QString& spaceChannelId() const noexcept { return m.spaceChannelId; }
    [[nodiscard]] const QString& channelKind() const noexcept { return m.channelKind; }
    [[nodiscard]] const QString& channelAccess() const noexcept { return m.channelAccess; }
    [[nodiscard]] qint64 channelPosition() const noexcept { return m.channelPosition; }
    [[nodiscard]] qint64 userLimit() const noexcept { return m.userLimit; }
    [[nodiscard]] bool isRoot() const noexcept { return m.isRoot; }
    [[nodiscard]] const QString& communityChannelId() const noexcept { return m.communityChannelId; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    // Derived on every call; text comparisons are exact.
    [[nodiscard]] QString displayTitle() const;
    [[nodiscard]] bool isSecret() const;
    [[nodiscard]] bool isVeskInbox() const;
    [[nodiscard]] bool isVeskInboxTeam() const;
    [[nodiscard]] bool isVeskInboxCustomer() const;
    [[nodiscard]] bool isVeskCommunityThread() const;
    [[nodiscard]] bool isCommunityChannel() const;
    [[nodiscard]] bool isGroupConversation() const;
    [[nodiscard]] bool isGroupSpaceChild() const;
    [[nodiscard]] bool isGroupSpaceVoice() const;
    [[nodiscard]] QString groupSpaceRootId() const;
    [[nodiscard]] bool isIncomingRequest() const;
    [[nodiscard]] qint64 groupMemberCount() const;
    [[nodiscard]] bool canDeleteGroup() const;
    // In a vesk discussion even a managing viewer has only the rights
    // effectivePermissions grants.
    [[nodiscard]] bool canEditGroup() const;
    [[nodiscard]] bool canAddGroupMembers() const;
    [[nodiscard]] bool canDeleteGroupMessages() const;
    [[nodiscard]] bool canReviewGroupJoinRequests() const;
    [[nodiscard]] bool canManageGroupInviteLinks() const;

    friend bool operator==(const ChatThread&, const ChatThread&) = default;

private:
    [[nodiscard]] bool groupRight(QStringView key) const;

    Fields m;
};

} // namespace vesk
