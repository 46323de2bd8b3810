#pragma once

#include "core/json/json_value.h"
#include "core/models/chat_message.h"
#include "core/models/chat_thread.h"
#include "core/models/in_app_notification_item.h"
#include "core/state/host/chat_access.h"

#include <QHash>

namespace vesk {

// The chat parts until they are built: threads, histories, pins, topics and
// notifications held in memory; nothing is loaded or written.
class NeutralChatAccess : public ChatAccess {
public:
    [[nodiscard]] QList<ChatThread> chatThreads() const override { return threads; }
    bool mergeDiscoveredUserIntoChats(const TolvaneUser& user) override;
    [[nodiscard]] QCoro::Task<void> saveChatInboxCache() override;

    void removeChatThreads(const QSet<QString>& threadIds) override;
    void filterChatMessages(const std::function<bool(const ChatMessage&)>& keep) override;
    void filterInAppNotifications(const std::function<bool(const InAppNotificationItem&)>& keep) override;

    [[nodiscard]] QCoro::Task<void> loadLiveStreams() override;

    void clearAttachmentRetryAfter() override { attachmentRetryAfter.clear(); }
    [[nodiscard]] QList<ChatThreadMessages> chatThreadMessages() const override;
    [[nodiscard]] bool threadHoldsMessage(const QString& threadId,
                                          const std::shared_ptr<const ChatMessage>& message) const override;
    [[nodiscard]] QCoro::Task<ChatMessage> chatMessageWithExistingLocalAttachments(ChatMessage message) override;
    // Replaces the message with the same id (or client id); none without an id.
    void replaceChatMessage(const QString& threadId, const ChatMessage& message) override;

    QList<ChatThread> threads;
    // Thread id → loaded messages, oldest first.
    QHash<QString, QList<std::shared_ptr<const ChatMessage>>> histories;
    QHash<QString, QList<JsonObject>> pins;
    QHash<QString, QList<JsonObject>> topics;
    QList<InAppNotificationItem> notifications;
    // Attachment key → UTC microseconds before which no decryption starts.
    QHash<QString, qint64> attachmentRetryAfter;
};

} // namespace vesk
