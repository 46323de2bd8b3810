#pragma once

#include "core/json/json_value.h"
#include "core/models/chat_sticker_items.h"
#include "core/models/tolvane_user.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// One entry of the notification centre, also the chat notifications that
// realtime events and pulses deliver. The chat getters turn the free-form
// data map into what the banner and the centre show, so one rule holds
// wherever a chat notification appears.
class InAppNotificationItem {
public:
    struct Fields {
        QString id;
        QString kind;
        QString category = QStringLiteral("social");
        QString title = QStringLiteral("Уведомление");
        QString body;
        QString deepLink;
        QString objectType;
        QString objectId;
        JsonObject data;
        bool isRead = false;
        Instant createdAt;
        Instant updatedAt;
        std::optional<Instant> readAt;
        std::optional<TolvaneUser> actor;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    InAppNotificationItem() = default;
    explicit InAppNotificationItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static InAppNotificationItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& kind() const noexcept { return m.kind; }
    [[nodiscard]] const QString& category() const noexcept { return m.category; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& body() const noexcept { return m.body; }
    [[nodiscard]] const QString& deepLink() const noexcept { return m.deepLink; }
    [[nodiscard]] const QString& objectType() const noexcept { return m.objectType; }
    [[nodiscard]] const QString& objectId() const noexcept { return m.objectId; }
    [[nodiscard]] const JsonObject& data() const noexcept { return m.data; }
    [[nodiscard]] bool isRead() const noexcept { return m.isRead; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] Instant updatedAt() const noexcept { return m.updatedAt; }
    [[nodiscard]] const std::optional<Instant>& readAt() const noexcept { return m.readAt; }
    [[nodiscard]] const std::optional<TolvaneUser>& actor() const noexcept { return m.actor; }

    // Chat getters, derived from kind, object type and data on every call.
    [[nodiscard]] bool isChatMessage() const;
    [[nodiscard]] bool isChatReaction() const;
    [[nodiscard]] bool isChatSticker() const;
    [[nodiscard]] QString chatThreadId() const;
    // data "payload", else "rich_payload", when a non-empty map; else data.
    [[nodiscard]] JsonObject callPayload() const;
    [[nodiscard]] QString callId() const;
    [[nodiscard]] bool isChatCall() const;
    // Never for an encrypted sticker: its data is not to be shown.
    [[nodiscard]] std::optional<ChatStickerItem> chatSticker() const;
    [[nodiscard]] QString chatStickerCode() const;
    [[nodiscard]] QString chatStickerImageUrl() const;
    [[nodiscard]] QString previewImageUrl() const;
    [[nodiscard]] QString messagePreview() const;
    // Leading "@" removed, trimmed.
    [[nodiscard]] QString chatUsername() const;
    // The partner's name to show; "Пользователь" when nothing fits.
    [[nodiscard]] QString chatDisplayName() const;

    friend bool operator==(const InAppNotificationItem&, const InAppNotificationItem&) = default;

private:
    Fields m;
};

} // namespace vesk
