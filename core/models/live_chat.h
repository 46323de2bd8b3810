#pragma once

#include "core/json/json_value.h"
#include "core/models/comment_parts.h"
#include "core/models/tolvane_user.h"
#include "core/util/instant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vesk {

class CommentItem;

// One message of a live stream's chat.
class LiveChatLine {
public:
    struct Fields {
        QString id;
        QString authorId;
        std::optional<TolvaneUser> author;
        QString authorName = QStringLiteral("user");
        QString text;
        std::optional<Instant> createdAt;
        bool pendingModeration = false;
        bool canDelete = false;
        bool canBan = false;
        QString parentId;
        std::optional<CommentReplyPreview> replyPreview;
        std::vector<CommentReaction> reactions;
        QString myReaction;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    LiveChatLine() = default;
    explicit LiveChatLine(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static LiveChatLine fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& authorId() const noexcept { return m.authorId; }
    [[nodiscard]] const std::optional<TolvaneUser>& author() const noexcept { return m.author; }
    [[nodiscard]] const QString& authorName() const noexcept { return m.authorName; }
    [[nodiscard]] const QString& text() const noexcept { return m.text; }
    [[nodiscard]] const std::optional<Instant>& createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] bool pendingModeration() const noexcept { return m.pendingModeration; }
    [[nodiscard]] bool canDelete() const noexcept { return m.canDelete; }
    [[nodiscard]] bool canBan() const noexcept { return m.canBan; }
    [[nodiscard]] const QString& parentId() const noexcept { return m.parentId; }
    [[nodiscard]] const std::optional<CommentReplyPreview>& replyPreview() const noexcept { return m.replyPreview; }
    [[nodiscard]] const std::vector<CommentReaction>& reactions() const noexcept { return m.reactions; }
    [[nodiscard]] const QString& myReaction() const noexcept { return m.myReaction; }

    // The id, or for a line without one its time, author and text.
    [[nodiscard]] QString key() const;
    // The line in comment form, for the comment rendering.
    [[nodiscard]] CommentItem asComment() const;

    friend bool operator==(const LiveChatLine&, const LiveChatLine&) = default;

private:
    Fields m;
};

// A ban in a stream's chat: from the stream, or from the whole vesk.
class LiveChatBanItem {
public:
    LiveChatBanItem() = default;
    LiveChatBanItem(TolvaneUser user, QString scope) : m_user(std::move(user)), m_scope(std::move(scope)) {}
    [[nodiscard]] static LiveChatBanItem fromJson(const JsonObject& json);

    [[nodiscard]] const TolvaneUser& user() const noexcept { return m_user; }
    [[nodiscard]] const QString& scope() const noexcept { return m_scope; }

    friend bool operator==(const LiveChatBanItem&, const LiveChatBanItem&) = default;

private:
    TolvaneUser m_user;
    QString m_scope = QStringLiteral("stream");
};

// The client's view of a stream's chat.
class LiveChatSnapshot {
public:
    struct Fields {
        std::vector<LiveChatLine> messages;
        std::vector<LiveChatBanItem> bans;
        bool canModerateChat = false;
        bool canSendChat = true;
        QString chatRestriction;
        qint64 moderationDelaySeconds = 0;
        QStringList deletedIds;
        QString nextCursor;
        bool hasMore = false;
        qint64 deltaCount = 0;
        std::optional<Instant> retryAfterUntil;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    struct Patch {
        std::optional<std::vector<LiveChatLine>> messages{};
        std::optional<bool> canSendChat{};
        std::optional<QString> chatRestriction{};
        std::optional<qint64> deltaCount{};
        std::optional<Instant> retryAfterUntil{};
        // Wins over retryAfterUntil.
        bool clearRetryAfter = false;
    };

    LiveChatSnapshot() = default;
    explicit LiveChatSnapshot(Fields fields) : m(std::move(fields)) {}
    // One polled page: its lines, then the added, then the updated ones.
    [[nodiscard]] static LiveChatSnapshot fromJson(const JsonObject& json);
    [[nodiscard]] LiveChatSnapshot copyWith(const Patch& patch) const;

    [[nodiscard]] const std::vector<LiveChatLine>& messages() const noexcept { return m.messages; }
    [[nodiscard]] const std::vector<LiveChatBanItem>& bans() const noexcept { return m.bans; }
    [[nodiscard]] bool canModerateChat() const noexcept { return m.canModerateChat; }
    [[nodiscard]] bool canSendChat() const noexcept { return m.canSendChat; }
    [[nodiscard]] const QString& chatRestriction() const noexcept { return m.chatRestriction; }
    [[nodiscard]] qint64 moderationDelaySeconds() const noexcept { return m.moderationDelaySeconds; }
    [[nodiscard]] const QStringList& deletedIds() const noexcept { return m.deletedIds; }
    [[nodiscard]] const QString& nextCursor() const noexcept { return m.nextCursor; }
    [[nodiscard]] bool hasMore() const noexcept { return m.hasMore; }
    [[nodiscard]] qint64 deltaCount() const noexcept { return m.deltaCount; }
    [[nodiscard]] const std::optional<Instant>& retryAfterUntil() const noexcept { return m.retryAfterUntil; }

    friend bool operator==(const LiveChatSnapshot&, const LiveChatSnapshot&) = default;

private:
    Fields m;
};

struct LiveChatMergeOptions {
    qint64 maxMessages = 200;
};

// Folds a newly polled page into the current view: deleted lines stay
// deleted, a later copy of a line replaces the earlier, lines are ordered by
// time (µs) then key, and only the newest maxMessages remain.
[[nodiscard]] LiveChatSnapshot mergeLiveChatSnapshots(const LiveChatSnapshot& current, const LiveChatSnapshot& next,
                                                      LiveChatMergeOptions options = {});

} // namespace vesk
