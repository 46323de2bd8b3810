#pragma once

#include "core/models/in_app_notification_item.h"

#include <QString>

namespace vesk {

// The header's label: "Звонок", "Сообщение", "Модерация", …
[[nodiscard]] QString notificationKindLabel(const InAppNotificationItem& item);

// The image of the sticker a chat notification names; empty when none.
[[nodiscard]] QString notificationStickerAsset(const InAppNotificationItem& item);
// The sticker's emoji: a code shorter than 33 characters holding an emoji.
[[nodiscard]] QString notificationStickerEmoji(const InAppNotificationItem& item);

// What the banner card shows.
struct NotificationBannerTexts {
    QString kindLabel;
    QString title;
    // Empty when a sticker box is shown.
    QString preview;
    QString stickerImage;
    QString stickerEmoji;
    // Kind label, ". ", title, ". ", preview.
    QString accessibleLabel;

    [[nodiscard]] bool hasSticker() const { return !stickerImage.isEmpty() || !stickerEmoji.isEmpty(); }
    friend bool operator==(const NotificationBannerTexts&, const NotificationBannerTexts&) = default;
};

[[nodiscard]] NotificationBannerTexts notificationBannerTexts(const InAppNotificationItem& item);

// The banner's key: "notification-" + identifier.
[[nodiscard]] QString notificationBannerObjectName(const QString& notificationId);

// The tile the avatar shows when there is no picture.
struct NotificationAvatarTile {
    // "phone", "chat", "shield" or "bell".
    QString icon;
    quint32 color = 0;
};

[[nodiscard]] NotificationAvatarTile notificationAvatarTile(const InAppNotificationItem& item);

// The picture URL the avatar shows, empty for the tile: the actor's avatar
// for a chat message, else the preview image, else the actor's avatar.
[[nodiscard]] QString notificationAvatarUrl(const InAppNotificationItem& item);

} // namespace vesk
