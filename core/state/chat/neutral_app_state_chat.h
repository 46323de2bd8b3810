#pragma once

#include "core/json/json_value.h"
#include "core/models/chat_message.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/restricted_call_session.h"

#include <QHash>

namespace vesk {

class ChatCryptoService;
class StateHost;

// The chat parts until they are built: threads, histories, pins, topics and
// notifications held in memory (tests fill them directly), nothing loaded
// or written, and the direct-call device identifier kept in the preferences.
class NeutralAppStateChat : public AppStateChat {
public:
    // With a crypto service, clearing the temporary chat plaintext clears its files.
    explicit NeutralAppStateChat(StateHost& host, ChatCryptoService* crypto = nullptr) : m_host(host), m_crypto(crypto) {}

    void resetAccountStep(AccountResetStep) override {}
    void scheduleChatHistoryPersistence() override {}
    void resetConnectionStatus() override {}
    void stopAllLiveLocations() override {}
    void cancelTypingTimers() override {}
    void cancelCallEndRetryTimer() override {}
    void closeRestrictedCallSession() override;
    void clearNativeCallBootstrap() override {}
    void clearDirectMessageEncryptionSetup() override {}
    [[nodiscard]] QCoro::Task<void> clearTemporaryChatPlaintext(bool releaseOwner) override;
    [[nodiscard]] QCoro::Task<void> clearAttachmentCacheAccount(QString userId) override;
    [[nodiscard]] QCoro::Task<void> clearUploadSourcesAccount(QString userId) override;
    [[nodiscard]] QCoro::Task<void> loadChatFolders(std::shared_ptr<PreferencesStore> preferences,
                                                    AppAccountBoundary boundary) override;
    [[nodiscard]] QCoro::Task<void> loadCachedChatInbox(AppAccountBoundary boundary) override;
    [[nodiscard]] int conversationCount() const override { return 0; }
    void loadChatMediaPrefs(const PreferencesStore&) override {}
    [[nodiscard]] QCoro::Task<QString> ensureDirectCallDeviceId() override;
    // Through the content part's loader, which AppState sets.
    [[nodiscard]] QCoro::Task<void> loadLiveStreams() override;
    void setLiveStreamsLoader(std::function<QCoro::Task<void>()> loader) { m_liveStreamsLoader = std::move(loader); }
    [[nodiscard]] QCoro::Task<void> loadChats() override;
    [[nodiscard]] QCoro::Task<void> ensureDirectMessageE2EEV4() override;
    [[nodiscard]] QCoro::Task<void> loadPushFoundation() override;
    // No call can be ended or read without the chat parts.
    [[nodiscard]] QCoro::Task<bool> endChatCall(QString threadId, QString callId, QString reason) override;
    [[nodiscard]] QCoro::Task<ChatCallFetchResult> fetchChatCallStateResult(QString threadId, QString callId) override;
    [[nodiscard]] QCoro::Task<void> deactivateNativePushDevice(QString token) override;
    [[nodiscard]] std::shared_ptr<RestrictedCallSession> restrictedCallSession() const override
    {
        return m_restrictedCall;
    }
    void setRestrictedCallSession(std::shared_ptr<RestrictedCallSession> session) override
    {
        m_restrictedCall = std::move(session);
    }

    // In-app notifications: those held, and nothing to open.
    [[nodiscard]] QList<InAppNotificationItem> inAppNotifications() const override { return notifications; }
    // No conversations yet: the known people as they come.
    [[nodiscard]] QList<TolvaneUser> chatInterlocutors(QList<TolvaneUser> knownPeople) const override
    {
        return knownPeople;
    }
    [[nodiscard]] QCoro::Task<void> markNotificationRead(QString id) override;
    [[nodiscard]] QCoro::Task<void> refreshChatInbox() override;
    [[nodiscard]] QCoro::Task<std::optional<ChatThread>> openChatByUsername(QString username) override;
    [[nodiscard]] QCoro::Task<void> pollChatPulse() override;
    [[nodiscard]] QList<ChatThread> inboxThreads() const override { return threads; }
    void applyNotificationsEnvelope(const JsonObject& answer, bool applyCounts, bool applySettings, bool replaceRows,
                                    bool applyRows = true) override;
    void upsertNotifications(const QList<InAppNotificationItem>& items) override;
    void setInAppNotifications(QList<InAppNotificationItem> items) override { notifications = std::move(items); }
    [[nodiscard]] const QString& notificationHeadId() const override { return headId; }
    void setNotificationHeadId(QString id) override { headId = std::move(id); }
    [[nodiscard]] const QString& notificationsError() const override { return notificationError; }
    void setNotificationsError(QString text) override { notificationError = std::move(text); }
    [[nodiscard]] const NotificationCounts& notificationCounts() const override { return counts; }
    void setNotificationCounts(NotificationCounts value) override { counts = value; }
    [[nodiscard]] NotificationPulseState& notificationPulseState() override { return pulse; }
    // Arms the timer; when it fires, the cycle runs. Until the chat parts
    // exist a cycle is the notification pulse alone, then the next timer.
    void scheduleNotificationPulse(qint64 delayMs) override;
    [[nodiscard]] QCoro::Task<void> runNotificationPulseCycle();
    // The notification part's head repair after a pulse, and the category it
    // shows (rows are applied only for "all"); AppState sets both.
    using PulseHeadReconciler = std::function<QCoro::Task<void>(JsonObject answer, QString knownHeadId)>;
    void setPulseHeadReconciler(PulseHeadReconciler reconciler) { m_reconcilePulseHead = std::move(reconciler); }
    void setNotificationCategoryQuery(std::function<QString()> query) { m_notificationCategory = std::move(query); }
    void startRealtime() override;
    void stopRealtime() override { realtimeRunning = false; }
    void flushChatCallEndOutbox() override { ++callEndFlushes; }
    void upsertChatThread(const ChatThread& thread) override;

    // No outbox without the chat parts.
    [[nodiscard]] QCoro::Task<void> persistChatAttachmentOutbox() override;
    void recoverInterruptedChatUploads() override {}

    bool mergeDiscoveredUserIntoChats(const TolvaneUser& user) override;
    [[nodiscard]] QCoro::Task<void> saveChatInboxCache() override;
    void removeChatThreads(const QSet<QString>& threadIds) override;
    void filterChatMessages(const std::function<bool(const ChatMessage&)>& keep) override;
    void filterInAppNotifications(const std::function<bool(const InAppNotificationItem&)>& keep) override;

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
    QString headId;
    QString notificationError;
    NotificationCounts counts;
    std::optional<NotificationSettingsSnapshot> notificationSettings;
    NotificationPulseState pulse;
    bool realtimeRunning = false;
    int callEndFlushes = 0;
    // Delays the pulse timer was armed with, in order.
    QList<qint64> pulseDelays;
    // The last notification pulse failed.
    bool notificationPulseFailed = false;
    // The server's period; the notification pulse does not change it.
    int recommendedPollSeconds = 90;
    // Attachment key → UTC microseconds before which no decryption starts.
    QHash<QString, qint64> attachmentRetryAfter;

private:
    [[nodiscard]] QCoro::Task<void> pollNotificationPulseOnce();
    [[nodiscard]] QString notificationTopVersion() const;

    std::function<QCoro::Task<void>()> m_liveStreamsLoader;
    PulseHeadReconciler m_reconcilePulseHead;
    // Pulse coroutines check it after each wait: the part may be gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::function<QString()> m_notificationCategory;
    StateHost& m_host;
    ChatCryptoService* m_crypto = nullptr;
    std::shared_ptr<RestrictedCallSession> m_restrictedCall;
};

// The host's identifier when valid, else the stored one when valid, else a
// new random UUID written to the preference; the host keeps the result.
[[nodiscard]] QString ensureStoredDirectCallDeviceId(StateHost& host);

} // namespace vesk
