#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class ChatMessage;
class ChatThread;
class InAppNotificationItem;
class TolvaneUser;

// The loaded messages of one conversation; the pointers give each message
// its identity, so a walk can tell whether a message was replaced meanwhile.
struct ChatThreadMessages {
    QString threadId;
    QList<std::shared_ptr<const ChatMessage>> messages;
};

// What the account facets need of the chat parts (inbox, history, sending).
class ChatAccess {
public:
    ChatAccess() = default;
    ChatAccess(const ChatAccess&) = delete;
    ChatAccess& operator=(const ChatAccess&) = delete;
    virtual ~ChatAccess();

    // Inbox threads in inbox order.
    [[nodiscard]] virtual QList<ChatThread> chatThreads() const = 0;
    // Merges the user into the participants of every direct thread that
    // names them; true when something shown changed.
    virtual bool mergeDiscoveredUserIntoChats(const TolvaneUser& user) = 0;
    [[nodiscard]] virtual QCoro::Task<void> saveChatInboxCache() = 0;

    // The blocking purge: the threads leave the thread list together with
    // their histories, pins and topics; the filters run over what remains.
    virtual void removeChatThreads(const QSet<QString>& threadIds) = 0;
    virtual void filterChatMessages(const std::function<bool(const ChatMessage&)>& keep) = 0;
    virtual void filterInAppNotifications(const std::function<bool(const InAppNotificationItem&)>& keep) = 0;

    [[nodiscard]] virtual QCoro::Task<void> loadLiveStreams() = 0;

    // Media-cache clearing.
    virtual void clearAttachmentRetryAfter() = 0;
    [[nodiscard]] virtual QList<ChatThreadMessages> chatThreadMessages() const = 0;
    [[nodiscard]] virtual bool threadHoldsMessage(const QString& threadId,
                                                  const std::shared_ptr<const ChatMessage>& message) const = 0;
    // A copy without references to local files that are gone.
    [[nodiscard]] virtual QCoro::Task<ChatMessage> chatMessageWithExistingLocalAttachments(ChatMessage message) = 0;
    virtual void replaceChatMessage(const QString& threadId, const ChatMessage& message) = 0;
};

} // namespace vesk
