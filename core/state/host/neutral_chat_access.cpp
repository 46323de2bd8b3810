#include "core/state/host/neutral_chat_access.h"

#include "core/state/host/list_filter.h"

namespace vesk {

bool NeutralChatAccess::mergeDiscoveredUserIntoChats(const TolvaneUser& user)
{
    Q_UNUSED(user);
    return false;
}

QCoro::Task<void> NeutralChatAccess::saveChatInboxCache()
{
    co_return;
}

void NeutralChatAccess::removeChatThreads(const QSet<QString>& threadIds)
{
    const std::function<bool(const ChatThread&)> kept = [&threadIds](const ChatThread& thread) {
        return !threadIds.contains(thread.id());
    };
    threads = keptItems(threads, kept);
    for (const QString& id : threadIds) {
        histories.remove(id);
        pins.remove(id);
        topics.remove(id);
    }
}

void NeutralChatAccess::filterChatMessages(const std::function<bool(const ChatMessage&)>& keep)
{
    for (auto it = histories.begin(); it != histories.end(); ++it) {
        QList<std::shared_ptr<const ChatMessage>> kept;
        for (const auto& message : std::as_const(it.value())) {
            if (keep(*message)) {
                kept.append(message);
            }
        }
        if (kept.size() != it.value().size()) {
            it.value() = kept;
        }
    }
}

void NeutralChatAccess::filterInAppNotifications(const std::function<bool(const InAppNotificationItem&)>& keep)
{
    notifications = keptItems(notifications, keep);
}

QCoro::Task<void> NeutralChatAccess::loadLiveStreams()
{
    co_return;
}

QList<ChatThreadMessages> NeutralChatAccess::chatThreadMessages() const
{
    QList<ChatThreadMessages> snapshot;
    for (auto it = histories.cbegin(); it != histories.cend(); ++it) {
        snapshot.append({it.key(), it.value()});
    }
    return snapshot;
}

bool NeutralChatAccess::threadHoldsMessage(const QString& threadId,
                                           const std::shared_ptr<const ChatMessage>& message) const
{
    return histories.value(threadId).contains(message);
}

QCoro::Task<ChatMessage> NeutralChatAccess::chatMessageWithExistingLocalAttachments(ChatMessage message)
{
    co_return message;
}

void NeutralChatAccess::replaceChatMessage(const QString& threadId, const ChatMessage& message)
{
    if (message.id().isEmpty() && message.clientMessageId().isEmpty()) {
        return;
    }
    auto it = histories.find(threadId);
    if (it == histories.end()) {
        return;
    }
    for (auto& held : it.value()) {
        const bool sameId = !message.id().isEmpty() && held->id() == message.id();
        const bool sameClientId = !message.clientMessageId().isEmpty()
            && held->clientMessageId() == message.clientMessageId();
        if (sameId || sameClientId) {
            held = std::make_shared<const ChatMessage>(message);
            return;
        }
    }
}

} // namespace vesk
