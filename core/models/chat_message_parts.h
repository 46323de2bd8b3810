#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// The quoted message of a reply.
class ChatReplyPreview {
public:
    struct Fields {
        QString id;
        QString previewText;
        QString messageType = QStringLiteral("text");
        bool deleted = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    ChatReplyPreview() = default;
    explicit ChatReplyPreview(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static ChatReplyPreview fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& previewText() const noexcept { return m.previewText; }
    [[nodiscard]] const QString& messageType() const noexcept { return m.messageType; }
    [[nodiscard]] bool deleted() const noexcept { return m.deleted; }

    friend bool operator==(const ChatReplyPreview&, const ChatReplyPreview&) = default;

private:
    Fields m;
};

// One emoji's reaction summary on a message.
class ChatReactionItem {
public:
    struct Fields {
        QString emoji;
        qint64 count = 0;
        bool reactedByViewer = false;
        std::optional<Instant> latestAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    ChatReactionItem() = default;
    explicit ChatReactionItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static ChatReactionItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& emoji() const noexcept { return m.emoji; }
    [[nodiscard]] qint64 count() const noexcept { return m.count; }
    [[nodiscard]] bool reactedByViewer() const noexcept { return m.reactedByViewer; }
    [[nodiscard]] const std::optional<Instant>& latestAt() const noexcept { return m.latestAt; }

    friend bool operator==(const ChatReactionItem&, const ChatReactionItem&) = default;

private:
    Fields m;
};

// One pinned message of a thread.
class ChatPinnedInfo {
public:
    struct Fields {
        QString messageId;
        QString messageType = QStringLiteral("text");
        QString preview;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    ChatPinnedInfo() = default;
    explicit ChatPinnedInfo(Fields fields) : m(std::move(fields)) {}

    // A row without "message_id" gets a synthetic one.
    [[nodiscard]] static ChatPinnedInfo fromJson(const JsonObject& json);

    [[nodiscard]] const QString& messageId() const noexcept { return m.messageId; }
    [[nodiscard]] const QString& messageType() const noexcept { return m.messageType; }
    [[nodiscard]] const QString& preview() const noexcept { return m.preview; }

    friend bool operator==(const ChatPinnedInfo&, const ChatPinnedInfo&) = default;

private:
    Fields m;
};

} // namespace vesk
