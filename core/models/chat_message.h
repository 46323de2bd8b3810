#pragma once

#include "core/json/json_value.h"
#include "core/models/chat_message_parts.h"
#include "core/models/chat_sticker_items.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// One chat message (direct, secret, group or a vesk's shared inbox) as the
// service lists it and as the local stores write it back. Its content lives
// in the payload; the getters below derive what every screen needs from it.
class ChatMessage {
public:
    struct Fields {
        QString id;
        QString threadId;
        QString text;
        Instant createdAt;
        bool mine = false;
        // "sending" and "failed" are the chat state's; "" once accepted.
        QString status;
        QString senderId;
        QString clientMessageId;
        QString messageType = QStringLiteral("text");
        std::optional<ChatReplyPreview> replyTo;
        std::vector<ChatReactionItem> reactions;
        JsonObject payload;
        std::optional<Instant> deliveredAt;
        std::optional<Instant> readAt;
        std::optional<Instant> editedAt;
        std::optional<Instant> deletedAt;
        bool deletedForEveryone = false;
        bool silent = false;
        std::optional<Instant> scheduledAt;
        std::optional<Instant> publishedAt;
        std::optional<Instant> expiresAt;
        QString topicId;
        QString topicTitle;
        qint64 deleteAfterSeconds = 0;
        // Parts of one long text sent as several messages (local stores only).
        QString sendBatchId;
        qint64 sendBatchIndex = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // What copyWith may replace; nothing can be cleared to absent.
    struct Patch {
        std::optional<QString> id{};
        std::optional<QString> threadId{};
        std::optional<QString> text{};
        std::optional<Instant> createdAt{};
        std::optional<bool> mine{};
        std::optional<QString> status{};
        std::optional<QString> clientMessageId{};
        std::optional<QString> messageType{};
        std::optional<ChatReplyPreview> replyTo{};
        std::optional<std::vector<ChatReactionItem>> reactions{};
        std::optional<JsonObject> payload{};
        std::optional<Instant> deliveredAt{};
        std::optional<QString> sendBatchId{};
        std::optional<qint64> sendBatchIndex{};
    };

    ChatMessage() = default;
    explicit ChatMessage(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static ChatMessage fromJson(const JsonObject& json);
    [[nodiscard]] ChatMessage copyWith(const Patch& patch) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& threadId() const noexcept { return m.threadId; }
    [[nodiscard]] const QString& text() const noexcept { return m.text; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] bool mine() const noexcept { return m.mine; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& senderId() const noexcept { return m.senderId; }
    [[nodiscard]] const QString& clientMessageId() const noexcept { return m.clientMessageId; }
    [[nodiscard]] const QString& messageType() const noexcept { return m.messageType; }
    [[nodiscard]] const std::optional<ChatReplyPreview>& replyTo() const noexcept { return m.replyTo; }
    [[nodiscard]] const std::vector<ChatReactionItem>& reactions() const noexcept { return m.reactions; }
    [[nodiscard]] const JsonObject& payload() const noexcept { return m.payload; }
    [[nodiscard]] const std::optional<Instant>& deliveredAt() const noexcept { return m.deliveredAt; }
    [[nodiscard]] const std::optional<Instant>& readAt() const noexcept { return m.readAt; }
    [[nodiscard]] const std::optional<Instant>& editedAt() const noexcept { return m.editedAt; }
    [[nodiscard]] const std::optional<Instant>& deletedAt() const noexcept { return m.deletedAt; }
    [[nodiscard]] bool deletedForEveryone() const noexcept { return m.deletedForEveryone; }
    [[nodiscard]] bool silent() const noexcept { return m.silent; }
    [[nodiscard]] const std::optional<Instant>& scheduledAt() const noexcept { return m.scheduledAt; }
    [[nodiscard]] const std::optional<Instant>& publishedAt() const noexcept { return m.publishedAt; }
    [[nodiscard]] const std::optional<Instant>& expiresAt() const noexcept { return m.expiresAt; }
    [[nodiscard]] const QString& topicId() const noexcept { return m.topicId; }
    [[nodiscard]] const QString& topicTitle() const noexcept { return m.topicTitle; }
    [[nodiscard]] qint64 deleteAfterSeconds() const noexcept { return m.deleteAfterSeconds; }
    [[nodiscard]] const QString& sendBatchId() const noexcept { return m.sendBatchId; }
    [[nodiscard]] qint64 sendBatchIndex() const noexcept { return m.sendBatchIndex; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    // Payload getters, computed from the current fields on every call.

    // The kind as the payload says now (messageType is the kind at build).
    [[nodiscard]] QString contentKind() const;
    [[nodiscard]] QString textFormat() const;
    // The nested "attachment" map when non-empty; else the payload itself
    // unless it carries an "attachments" list of maps (an album), which
    // gives an empty map.
    [[nodiscard]] JsonObject attachment() const;
    [[nodiscard]] QString attachmentUrl() const;
    [[nodiscard]] QString attachmentId() const;
    [[nodiscard]] QString attachmentName() const;
    [[nodiscard]] QString attachmentMime() const;
    [[nodiscard]] qint64 attachmentSize() const;
    [[nodiscard]] QString attachmentQuality() const;
    // A view-once attachment that was opened: "consumed_at" with any value
    // but null.
    [[nodiscard]] bool attachmentConsumed() const;
    [[nodiscard]] QString albumId() const;
    [[nodiscard]] qint64 albumPosition() const;
    // 0.0 … 1.0.
    [[nodiscard]] double uploadProgress() const;
    [[nodiscard]] std::optional<ChatStickerItem> sticker() const;
    [[nodiscard]] QString gifUrl() const;
    [[nodiscard]] std::vector<JsonObject> checklist() const;
    [[nodiscard]] bool e2eeUnavailable() const;
    // The emoji of the first reaction the viewer made, or "".
    [[nodiscard]] QString viewerReaction() const;

    friend bool operator==(const ChatMessage&, const ChatMessage&) = default;

private:
    Fields m;
};

} // namespace vesk
