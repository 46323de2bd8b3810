#pragma once

#include "core/json/json_value.h"
#include "core/models/comment_parts.h"
#include "core/models/nested.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// One comment under a publication, with its first page of replies.
class CommentItem {
public:
    struct Fields {
        QString id;
        TolvaneUser author;
        QString text;
        std::vector<JsonObject> mentions;
        QString imageUrl;
        QString stickerId;
        Instant createdAt;
        qint64 likes = 0;
        bool liked = false;
        std::optional<QString> replyToUsername;
        std::optional<TolvaneUser> replyToUser;
        std::optional<CommentReplyPreview> replyPreview;
        std::vector<CommentReaction> reactions;
        QString myReaction;
        QString parentId;
        std::vector<CommentItem> replies;
        qint64 repliesCount = 0;
        bool repliesHasMore = false;
        QString repliesNextCursor;
        bool canDelete = false;
        Nested<VeskItem> authorVesk;
        bool canEdit = false;
        std::optional<Instant> editedAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Overrides of copyWith; replyPreview and editedAt can be replaced but
    // never removed.
    struct Patch {
        std::optional<Instant> editedAt{};
        std::optional<bool> liked{};
        std::optional<qint64> likes{};
        std::optional<std::vector<JsonObject>> mentions{};
        std::optional<QString> myReaction{};
        std::optional<std::vector<CommentReaction>> reactions{};
        std::optional<std::vector<CommentItem>> replies{};
        std::optional<qint64> repliesCount{};
        std::optional<bool> repliesHasMore{};
        std::optional<QString> repliesNextCursor{};
        std::optional<CommentReplyPreview> replyPreview{};
        std::optional<QString> text{};
    };

    // Replies nested deeper than this are not read: a hostile body cannot
    // exhaust the stack.
    static constexpr int kMaxReplyDepth = 32;

    CommentItem() = default;
    explicit CommentItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static CommentItem fromJson(const JsonObject& json);
    [[nodiscard]] CommentItem copyWith(const Patch& patch) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const TolvaneUser& author() const noexcept { return m.author; }
    [[nodiscard]] const QString& text() const noexcept { return m.text; }
    [[nodiscard]] const std::vector<JsonObject>& mentions() const noexcept { return m.mentions; }
    [[nodiscard]] const QString& imageUrl() const noexcept { return m.imageUrl; }
    [[nodiscard]] const QString& stickerId() const noexcept { return m.stickerId; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] qint64 likes() const noexcept { return m.likes; }
    [[nodiscard]] bool liked() const noexcept { return m.liked; }
    [[nodiscard]] const std::optional<QString>& replyToUsername() const noexcept { return m.replyToUsername; }
    [[nodiscard]] const std::optional<TolvaneUser>& replyToUser() const noexcept { return m.replyToUser; }
    [[nodiscard]] const std::optional<CommentReplyPreview>& replyPreview() const noexcept { return m.replyPreview; }
    [[nodiscard]] const std::vector<CommentReaction>& reactions() const noexcept { return m.reactions; }
    [[nodiscard]] const QString& myReaction() const noexcept { return m.myReaction; }
    [[nodiscard]] const QString& parentId() const noexcept { return m.parentId; }
    [[nodiscard]] const std::vector<CommentItem>& replies() const noexcept { return m.replies; }
    [[nodiscard]] qint64 repliesCount() const noexcept { return m.repliesCount; }
    [[nodiscard]] bool repliesHasMore() const noexcept { return m.repliesHasMore; }
    [[nodiscard]] const QString& repliesNextCursor() const noexcept { return m.repliesNextCursor; }
    [[nodiscard]] bool canDelete() const noexcept { return m.canDelete; }
    [[nodiscard]] const VeskItem* authorVesk() const noexcept { return m.authorVesk.get(); }
    [[nodiscard]] bool canEdit() const noexcept { return m.canEdit; }
    [[nodiscard]] const std::optional<Instant>& editedAt() const noexcept { return m.editedAt; }

    [[nodiscard]] TolvaneUser sourceUser() const;

    friend bool operator==(const CommentItem&, const CommentItem&) = default;

private:
    [[nodiscard]] static CommentItem read(const JsonObject& json, int depth);

    Fields m;
};

} // namespace vesk
