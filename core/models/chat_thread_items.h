#pragma once

#include "core/json/json_value.h"
#include "core/models/chat_thread.h"

#include <QString>
#include <QStringList>

namespace vesk {

// A text or voice channel of a group space. The chat state's group-space
// reader builds it and bounds its values.
class GroupChatSpaceChannelInfo {
public:
    struct Fields {
        QString id;
        // With the "group-" prefix.
        QString rootThreadId;
        ChatThread thread;
        QString name;
        QString description;
        // "text" or "voice".
        QString kind = QStringLiteral("text");
        // "members", "read_only", "admins" or "private".
        QString access = QStringLiteral("members");
        // Decimal user ids allowed into a private channel.
        QStringList allowedUserIds;
        qint64 userLimit = 0;
        qint64 slowModeSeconds = 0;
        bool archived = false;
        // Members in the channel's active call.
        qint64 participantCount = 0;
        qint64 unreadCount = 0;
        bool locked = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    GroupChatSpaceChannelInfo() = default;
    explicit GroupChatSpaceChannelInfo(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& rootThreadId() const noexcept { return m.rootThreadId; }
    [[nodiscard]] const ChatThread& thread() const noexcept { return m.thread; }
    [[nodiscard]] const QString& name() const noexcept { return m.name; }
    [[nodiscard]] const QString& description() const noexcept { return m.description; }
    [[nodiscard]] const QString& kind() const noexcept { return m.kind; }
    [[nodiscard]] const QString& access() const noexcept { return m.access; }
    [[nodiscard]] const QStringList& allowedUserIds() const noexcept { return m.allowedUserIds; }
    [[nodiscard]] qint64 userLimit() const noexcept { return m.userLimit; }
    [[nodiscard]] qint64 slowModeSeconds() const noexcept { return m.slowModeSeconds; }
    [[nodiscard]] bool archived() const noexcept { return m.archived; }
    [[nodiscard]] qint64 participantCount() const noexcept { return m.participantCount; }
    [[nodiscard]] qint64 unreadCount() const noexcept { return m.unreadCount; }
    [[nodiscard]] bool locked() const noexcept { return m.locked; }

    [[nodiscard]] bool isVoice() const;
    // Only administrators may write.
    [[nodiscard]] bool adminsOnly() const;

    friend bool operator==(const GroupChatSpaceChannelInfo&, const GroupChatSpaceChannelInfo&) = default;

private:
    Fields m;
};

// A topic of a group with topics. The chat state keeps the topic rows as
// loaded; the record holds none of their values.
class ChatTopic {
public:
    [[nodiscard]] static ChatTopic fromJson(const JsonObject& json);
    friend bool operator==(const ChatTopic&, const ChatTopic&) = default;
};

// A saved quick reply of a vesk's shared inbox; holds none of the row's
// values.
class VeskInboxQuickReplyInfo {
public:
    [[nodiscard]] static VeskInboxQuickReplyInfo fromJson(const JsonObject& json);
    friend bool operator==(const VeskInboxQuickReplyInfo&, const VeskInboxQuickReplyInfo&) = default;
};

// The handling state of one conversation of a vesk's inbox, filed under
// "group-" + threadId.
class VeskInboxStateInfo {
public:
    VeskInboxStateInfo() = default;
    explicit VeskInboxStateInfo(QString threadId) : m_threadId(std::move(threadId)) {}

    // A row without "thread_id" gets a synthetic one.
    [[nodiscard]] static VeskInboxStateInfo fromJson(const JsonObject& json);

    [[nodiscard]] const QString& threadId() const noexcept { return m_threadId; }

    friend bool operator==(const VeskInboxStateInfo&, const VeskInboxStateInfo&) = default;

private:
    QString m_threadId;
};

} // namespace vesk
