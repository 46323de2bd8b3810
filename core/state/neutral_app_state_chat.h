#pragma once

#include "core/state/app_state_chat.h"
#include "core/state/restricted_call_session.h"

namespace vesk {

class AppState;

// The chat parts until they are built: an empty inbox that loads nothing,
// and the direct-call device identifier kept in the preferences.
class NeutralAppStateChat final : public AppStateChat {
public:
    explicit NeutralAppStateChat(AppState& state) : m_state(state) {}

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
    [[nodiscard]] QCoro::Task<void> loadLiveStreams() override;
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

    // In-app notifications: none, and nothing to open.
    [[nodiscard]] QList<InAppNotificationItem> inAppNotifications() const override { return {}; }
    [[nodiscard]] QCoro::Task<void> markNotificationRead(QString id) override;
    [[nodiscard]] QCoro::Task<void> refreshChatInbox() override;
    [[nodiscard]] QCoro::Task<std::optional<ChatThread>> openChatByUsername(QString username) override;
    [[nodiscard]] QCoro::Task<void> pollChatPulse() override;
    [[nodiscard]] QList<ChatThread> inboxThreads() const override { return {}; }

    // No outbox without the chat parts.
    [[nodiscard]] QCoro::Task<void> persistChatAttachmentOutbox() override;
    void recoverInterruptedChatUploads() override {}

private:
    AppState& m_state;
    std::shared_ptr<RestrictedCallSession> m_restrictedCall;
};

// The state's identifier when valid, else the stored one when valid, else a
// new random UUID written to the preference; the state keeps the result.
[[nodiscard]] QString ensureStoredDirectCallDeviceId(AppState& state);

} // namespace vesk
