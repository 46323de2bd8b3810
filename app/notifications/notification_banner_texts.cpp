#include "notification_banner_texts.h"

namespace vesk {

namespace {

bool isEmojiCodePoint(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF)
        || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2300 && c <= 0x23FF) || c == 0x00A9 || c == 0x00AE
        || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D;
}

bool containsEmoji(const QString& text)
{
    const auto codePoints = text.toUcs4();
    for (const char32_t c : codePoints) {
        if (isEmojiCodePoint(c)) {
            return true;
        }
    }
    return false;
}

} // namespace

QString notificationKindLabel(const InAppNotificationItem& item)
{
    if (item.isChatReaction()) {
        return QStringLiteral("Реакция на сообщение");
    }
    if (item.isChatCall()) {
        return QStringLiteral("Звонок");
    }
    if (item.isChatMessage()) {
        return QStringLiteral("Сообщение");
    }
    if (item.category() == QLatin1String("moderation")) {
        return QStringLiteral("Модерация");
    }
    const QString& kind = item.kind();
    if (kind.contains(QLatin1String("comment")) || kind.contains(QLatin1String("reply"))) {
        return QStringLiteral("Обсуждение");
    }
    if (kind.contains(QLatin1String("mention"))) {
        return QStringLiteral("Упоминание");
    }
    return QStringLiteral("Уведомление");
}

QString notificationStickerAsset(const InAppNotificationItem& item)
{
    return item.chatStickerImageUrl().trimmed();
}

QString notificationStickerEmoji(const InAppNotificationItem& item)
{
    const QString code = item.chatStickerCode().trimmed();
    if (code.isEmpty() || code.size() >= 33 || !containsEmoji(code)) {
        return {};
    }
    return code;
}

NotificationBannerTexts notificationBannerTexts(const InAppNotificationItem& item)
{
    NotificationBannerTexts texts;
    texts.kindLabel = notificationKindLabel(item);
    if (item.isChatMessage()) {
        texts.title = item.chatDisplayName();
        texts.preview = item.messagePreview().trimmed();
    } else {
        texts.title = item.title().trimmed();
        if (texts.title.isEmpty()) {
            texts.title = QStringLiteral("Vesk");
        }
        texts.preview = item.body().trimmed();
    }
    texts.stickerImage = notificationStickerAsset(item);
    texts.stickerEmoji = notificationStickerEmoji(item);
    if (texts.hasSticker()) {
        texts.preview.clear();
    } else if (texts.preview.isEmpty()) {
        texts.preview = item.isChatSticker() ? QStringLiteral("Стикер") : texts.kindLabel;
    }
    texts.accessibleLabel = texts.kindLabel + QStringLiteral(". ") + texts.title + QStringLiteral(". ") + texts.preview;
    return texts;
}

QString notificationBannerObjectName(const QString& notificationId)
{
    return QStringLiteral("notification-") + notificationId;
}

NotificationAvatarTile notificationAvatarTile(const InAppNotificationItem& item)
{
    if (item.isChatCall()) {
        return {QStringLiteral("phone"), 0xFF34C759};
    }
    if (item.isChatMessage()) {
        return {QStringLiteral("chat"), 0xFF009D96};
    }
    if (item.category() == QLatin1String("moderation")) {
        return {QStringLiteral("shield"), 0xFFFF2D55};
    }
    return {QStringLiteral("bell"), 0xFF5262F5};
}

QString notificationAvatarUrl(const InAppNotificationItem& item)
{
    const QString actorAvatar = item.actor() ? item.actor()->avatarUrl().trimmed() : QString();
    if (item.isChatMessage() && item.actor()) {
        return actorAvatar;
    }
    const QString preview = item.previewImageUrl().trimmed();
    return preview.isEmpty() ? actorAvatar : preview;
}

} // namespace vesk
