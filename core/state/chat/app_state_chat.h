#pragma once

#include "core/models/chat_thread.h"
#include "core/models/in_app_notification_item.h"
#include "core/models/notification_settings_snapshot.h"
#include "core/state/app_account_boundary.h"
#include "core/state/app_state_facet.h"
#include "core/state/chat/notification_pulse_state.h"
#include "core/state/chat_call_fetch_result.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class ChatMessage;
class JsonObject;
class PreferencesStore;
class RestrictedCallSession;
class TolvaneApi;
class TolvaneUser;

// The loaded messages of one conversation; the pointers give each message
// its identity, so a walk can tell whether a message was replaced meanwhile.
struct ChatThreadMessages {
    QString threadId;
    QList<std::shared_ptr<const ChatMessage>> messages;
};

// The chat parts of the state (inbox, history, sending, calls, encryption):
// the one port through which the core, the screens and the other parts
// reach them.
class AppStateChat : public AppStateFacet {
public:
    // Change publication: records changed histories for their encrypted write.
    virtual void scheduleChatHistoryPersistence() = 0;

    // Disposal and logout; none of them fails.
    virtual void resetConnectionStatus() = 0;
    virtual void stopAllLiveLocations() = 0;
    virtual void cancelTypingTimers() = 0;
    virtual void cancelCallEndRetryTimer() = 0;
    virtual void closeRestrictedCallSession() = 0;
    // Best effort on a channel the desktop does not serve.
    virtual void clearNativeCallBootstrap() = 0;
    virtual void clearDirectMessageEncryptionSetup() = 0;

    // Deletes the account's decrypted temporary files, after any clearing
    // still running.
    [[nodiscard]] virtual QCoro::Task<void> clearTemporaryChatPlaintext(bool releaseOwner) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clearAttachmentCacheAccount(QString userId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clearUploadSourcesAccount(QString userId) = 0;

    // Start-up and refresh.
    [[nodiscard]] virtual QCoro::Task<void> loadChatFolders(std::shared_ptr<PreferencesStore> preferences,
                                                            AppAccountBoundary boundary) = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadCachedChatInbox(AppAccountBoundary boundary) = 0;
    // How many conversations the inbox holds now.
    [[nodiscard]] virtual int conversationCount() const = 0;
    virtual void loadChatMediaPrefs(const PreferencesStore& preferences) = 0;
    // The trimmed, valid direct-call device identifier, made and stored when
    // there is none; callers while one is made share it.
    [[nodiscard]] virtual QCoro::Task<QString> ensureDirectCallDeviceId() = 0;

    [[nodiscard]] virtual QCoro::Task<void> loadLiveStreams() = 0;
    // GETs `path` through the given account-bound view while the chat
    // connection status times it; the answer, or the failure rethrown. This
    // plain form is a GET until the connection status exists.
    [[nodiscard]] virtual QCoro::Task<JsonObject> chatConnectionGetJson(std::shared_ptr<TolvaneApi> api, QString path);
    [[nodiscard]] virtual QCoro::Task<void> loadChats() = 0;
    [[nodiscard]] virtual QCoro::Task<void> ensureDirectMessageE2EEV4() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadPushFoundation() = 0;

    // ---- in-app notification banner and opening notifications ----
    // The account's in-app notifications, in the order the chat part keeps.
    [[nodiscard]] virtual QList<InAppNotificationItem> inAppNotifications() const = 0;
    // Marks it read locally and queues the request; does not fail.
    [[nodiscard]] virtual QCoro::Task<void> markNotificationRead(QString id) = 0;
    // Reloads the first inbox page.
    [[nodiscard]] virtual QCoro::Task<void> refreshChatInbox() = 0;
    // Opens or creates the direct thread with that user.
    [[nodiscard]] virtual QCoro::Task<std::optional<ChatThread>> openChatByUsername(QString username) = 0;
    // One chat pulse: new messages, threads and notifications.
    [[nodiscard]] virtual QCoro::Task<void> pollChatPulse() = 0;
    // The inbox threads, in their order.
    [[nodiscard]] virtual QList<ChatThread> inboxThreads() const = 0;

    // ---- the notification centre's list and the pulses ----
    // Rows: the first present of "results", "latest_results",
    // "notifications", "items" and "data", without repost notices. With
    // `replaceRows` the list keeps only the rows' ids before they merge;
    // `applyCounts` reads "counts" (else "unread_count"); `applySettings`
    // reads a non-empty "settings" unless a settings save runs.
    virtual void applyNotificationsEnvelope(const JsonObject& answer, bool applyCounts, bool applySettings,
                                            bool replaceRows, bool applyRows = true) = 0;
    // Merged by id, newest first (then higher id first); a stored read copy
    // stays read unless the incoming one is newer.
    virtual void upsertNotifications(const QList<InAppNotificationItem>& items) = 0;
    virtual void setInAppNotifications(QList<InAppNotificationItem> items) = 0;
    // The newest known notification, which the pulses send as "known_top_id".
    [[nodiscard]] virtual const QString& notificationHeadId() const = 0;
    virtual void setNotificationHeadId(QString id) = 0;
    // The notification centre's error text; empty when none.
    [[nodiscard]] virtual const QString& notificationsError() const = 0;
    virtual void setNotificationsError(QString text) = 0;
    [[nodiscard]] virtual const NotificationCounts& notificationCounts() const = 0;
    virtual void setNotificationCounts(NotificationCounts counts) = 0;
    [[nodiscard]] virtual NotificationPulseState& notificationPulseState() = 0;
    // Arms the pulse timer again for `delayMs` while the pulse is active, a
    // token is present and the app is not locked.
    virtual void scheduleNotificationPulse(qint64 delayMs) = 0;
    virtual void startRealtime() = 0;
    // Cancels connection attempts and timers and closes the socket.
    virtual void stopRealtime() = 0;
    // Inserts or replaces the thread in the inbox and saves the inbox cache.
    virtual void upsertChatThread(const ChatThread& thread) = 0;
    // Sends the call ends whose delivery failed before; not while signed out
    // or locked.
    virtual void flushChatCallEndOutbox() = 0;
    // ---- what the root's native calls channel needs ----
    // Ends or declines a direct call through the call-end outbox; true when
    // the end was delivered.
    [[nodiscard]] virtual QCoro::Task<bool> endChatCall(QString threadId, QString callId, QString reason) = 0;
    [[nodiscard]] virtual QCoro::Task<ChatCallFetchResult> fetchChatCallStateResult(QString threadId,
                                                                                    QString callId) = 0;
    // Tells the service a VoIP push token is no longer active and reloads the
    // push settings.
    [[nodiscard]] virtual QCoro::Task<void> deactivateNativePushDevice(QString token) = 0;
    // The one call leased before a full sign-in, or none.
    [[nodiscard]] virtual std::shared_ptr<RestrictedCallSession> restrictedCallSession() const = 0;
    virtual void setRestrictedCallSession(std::shared_ptr<RestrictedCallSession> session) = 0;

    // ---- known users and the blocking purge ----
    // The people to offer as chat partners: `knownPeople` (searchable, one
    // per username, sorted) merged with the conversations' peers.
    [[nodiscard]] virtual QList<TolvaneUser> chatInterlocutors(QList<TolvaneUser> knownPeople) const = 0;
    // Merges the user into the participants of every direct thread that
    // names them; true when something shown changed.
    virtual bool mergeDiscoveredUserIntoChats(const TolvaneUser& user) = 0;
    [[nodiscard]] virtual QCoro::Task<void> saveChatInboxCache() = 0;
    // The threads leave the thread list together with their histories, pins
    // and topics; the filters run over what remains.
    virtual void removeChatThreads(const QSet<QString>& threadIds) = 0;
    virtual void filterChatMessages(const std::function<bool(const ChatMessage&)>& keep) = 0;
    virtual void filterInAppNotifications(const std::function<bool(const InAppNotificationItem&)>& keep) = 0;

    // ---- media-cache clearing ----
    virtual void clearAttachmentRetryAfter() = 0;
    [[nodiscard]] virtual QList<ChatThreadMessages> chatThreadMessages() const = 0;
    [[nodiscard]] virtual bool threadHoldsMessage(const QString& threadId,
                                                  const std::shared_ptr<const ChatMessage>& message) const = 0;
    // A copy without references to local files that are gone.
    [[nodiscard]] virtual QCoro::Task<ChatMessage> chatMessageWithExistingLocalAttachments(ChatMessage message) = 0;
    virtual void replaceChatMessage(const QString& threadId, const ChatMessage& message) = 0;

    // ---- the attachment outbox around the background ----
    // Writes the account's unsent attachment messages to their secure-store
    // entry, or deletes the entry when there are none, so that a send cut
    // off by the program's end can be offered again.
    [[nodiscard]] virtual QCoro::Task<void> persistChatAttachmentOutbox() = 0;
    // On resume; on the desktop nothing was interrupted by the platform, so
    // it only starts persistChatAttachmentOutbox again, without waiting.
    virtual void recoverInterruptedChatUploads() = 0;
};

} // namespace vesk
