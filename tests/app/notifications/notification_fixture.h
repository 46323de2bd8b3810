#pragma once

#include "app/notifications/tolvane_app_notifications.h"

#include "app/root/root_parts.h"
#include "tests/app/support/fake_root_host.h"
#include "core/models/in_app_notification_item.h"
#include "core/state/app_state.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "shared/testing/fake_ui_host.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace vesk::test {

// Chat part with scripted notifications, inbox and username lookups; it
// records what the banner asks of it.
class ScriptedChat final : public NeutralAppStateChat {
public:
    using NeutralAppStateChat::NeutralAppStateChat;
    void resetAccountStep(AccountResetStep) override {}
    void scheduleChatHistoryPersistence() override {}
    void resetConnectionStatus() override {}
    void stopAllLiveLocations() override {}
    void cancelTypingTimers() override {}
    void cancelCallEndRetryTimer() override {}
    void closeRestrictedCallSession() override {}
    void clearNativeCallBootstrap() override {}
    void clearDirectMessageEncryptionSetup() override {}
    [[nodiscard]] QCoro::Task<void> clearTemporaryChatPlaintext(bool) override;
    [[nodiscard]] QCoro::Task<void> clearAttachmentCacheAccount(QString) override;
    [[nodiscard]] QCoro::Task<void> clearUploadSourcesAccount(QString) override;
    [[nodiscard]] QCoro::Task<void> loadChatFolders(std::shared_ptr<PreferencesStore>, AppAccountBoundary) override;
    [[nodiscard]] QCoro::Task<void> loadCachedChatInbox(AppAccountBoundary) override;
    [[nodiscard]] int conversationCount() const override { return static_cast<int>(inbox.size()); }
    void loadChatMediaPrefs(const PreferencesStore&) override {}
    [[nodiscard]] QCoro::Task<QString> ensureDirectCallDeviceId() override;
    [[nodiscard]] QCoro::Task<void> loadLiveStreams() override;
    [[nodiscard]] QCoro::Task<void> loadChats() override;
    [[nodiscard]] QCoro::Task<void> ensureDirectMessageE2EEV4() override;
    [[nodiscard]] QCoro::Task<void> loadPushFoundation() override;

    [[nodiscard]] QList<InAppNotificationItem> inAppNotifications() const override { return notifications; }
    [[nodiscard]] QCoro::Task<void> markNotificationRead(QString id) override;
    [[nodiscard]] QCoro::Task<void> refreshChatInbox() override;
    [[nodiscard]] QCoro::Task<std::optional<ChatThread>> openChatByUsername(QString username) override;
    [[nodiscard]] QCoro::Task<void> pollChatPulse() override;
    [[nodiscard]] QList<ChatThread> inboxThreads() const override { return inbox; }
    [[nodiscard]] QCoro::Task<bool> endChatCall(QString, QString, QString) override { co_return false; }
    [[nodiscard]] QCoro::Task<ChatCallFetchResult> fetchChatCallStateResult(QString, QString) override
    {
        co_return ChatCallFetchResult{};
    }
    [[nodiscard]] QCoro::Task<void> deactivateNativePushDevice(QString) override { co_return; }
    [[nodiscard]] std::shared_ptr<RestrictedCallSession> restrictedCallSession() const override { return nullptr; }
    void setRestrictedCallSession(std::shared_ptr<RestrictedCallSession>) override {}
    [[nodiscard]] QCoro::Task<void> persistChatAttachmentOutbox() override { co_return; }
    void recoverInterruptedChatUploads() override {}

    QList<InAppNotificationItem> notifications;
    QList<ChatThread> inbox;
    // Threads the inbox refresh brings.
    QList<ChatThread> inboxAfterRefresh;
    // What openChatByUsername answers.
    std::optional<ChatThread> openedByUsername;
    QStringList calls;
    QStringList markedRead;
};

class ScriptedVesks final : public NeutralAppStateVesks {
public:
    void resetAccountStep(AccountResetStep) override {}
    [[nodiscard]] QCoro::Task<void> loadVesks() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskDetails() override;
    [[nodiscard]] QCoro::Task<void> refreshVesks() override;
    [[nodiscard]] QList<VeskItem> knownVesks() const override { return vesks; }
    [[nodiscard]] QCoro::Task<std::optional<VeskItem>> resolveSharedVesk(QString) override { co_return std::nullopt; }

    QList<VeskItem> vesks;
    int refreshes = 0;
};

class RecordingCallOverlays final : public RootCallOverlays {
public:
    bool openChatCallOverlay(UiHost&, const ChatCallOverlayRequest& request) override
    {
        opened.append(request);
        return true;
    }
    void closeInvalidChatCallOverlays(AppState&) override {}
    QList<ChatCallOverlayRequest> opened;
};

class ScriptedLinkOpener final : public RootLinkOpener {
public:
    [[nodiscard]] QCoro::Task<bool> openTolvaneAppLink(UiHost& navigator, QString link, AppState& state,
                                                       bool waitForClose) override;
    bool answer = false;
    QStringList links;
    QList<bool> waits;
};

// A signed-in state with scripted chat and vesk parts, a recording
// navigator, fake time and a banner part over them.
struct NotificationFixture {
    NotificationFixture();
    ~NotificationFixture();

    // A new part over the same preferences, as after a restart.
    void restartPart();
    void signIn(const QString& userId);

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    FakeClock clock{Instant::fromSeconds(1'700'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    AsyncRuntime runtime;
    QStringList spawnErrors;
    ScriptedChat* chat = nullptr;
    ScriptedVesks* vesks = nullptr;
    std::unique_ptr<AppState> state;
    FakeUiHost navigator;
    std::unique_ptr<FakeRootHost> host;
    RecordingCallOverlays callOverlays;
    ScriptedLinkOpener links;
    std::unique_ptr<TolvaneAppNotifications> part;
};

// Notification builders.
[[nodiscard]] InAppNotificationItem notice(const QString& id, Instant createdAt, bool read = false);
[[nodiscard]] InAppNotificationItem callNotice(const QString& id, Instant createdAt, const QString& status,
                                               const QString& callId = QStringLiteral("call-1"),
                                               const QString& threadId = QStringLiteral("t-1"),
                                               const QString& username = QStringLiteral("bob"));
[[nodiscard]] InAppNotificationItem chatNotice(const QString& id, Instant createdAt, const QString& threadId,
                                               const QString& username);
[[nodiscard]] TolvaneUser user(const QString& id, const QString& username);
[[nodiscard]] VeskItem vesk(const QString& id, const QString& title = QStringLiteral("Канал"));
[[nodiscard]] InAppNotificationItem::Fields fieldsOf(const QString& kind, const QString& title = QString(),
                                                     const QString& body = QString(), JsonObject data = {},
                                                     const QString& category = QStringLiteral("social"));
[[nodiscard]] ChatThread thread(const QString& id, const QString& title, const QStringList& usernames = {});

} // namespace vesk::test
