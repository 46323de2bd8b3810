#pragma once

#include "app/native/tolvane_app_native_calls.h"
#include "app/root/root_parts.h"
#include "tests/app/support/fake_root_host.h"
#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "shared/testing/fake_ui_host.h"

#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vesk::test {

// The chat facet with scripted call results; everything else neutral.
class ScriptedChat final : public NeutralAppStateChat {
public:
    explicit ScriptedChat(AppState& state) : NeutralAppStateChat(state), m_neutral(state) {}

    void resetAccountStep(AccountResetStep step) override { m_neutral.resetAccountStep(step); }
    void scheduleChatHistoryPersistence() override {}
    void resetConnectionStatus() override {}
    void stopAllLiveLocations() override {}
    void cancelTypingTimers() override {}
    void cancelCallEndRetryTimer() override {}
    void closeRestrictedCallSession() override {}
    void clearNativeCallBootstrap() override {}
    void clearDirectMessageEncryptionSetup() override {}
    [[nodiscard]] QCoro::Task<void> clearTemporaryChatPlaintext(bool r) override { return m_neutral.clearTemporaryChatPlaintext(r); }
    [[nodiscard]] QCoro::Task<void> clearAttachmentCacheAccount(QString u) override { return m_neutral.clearAttachmentCacheAccount(u); }
    [[nodiscard]] QCoro::Task<void> clearUploadSourcesAccount(QString u) override { return m_neutral.clearUploadSourcesAccount(u); }
    [[nodiscard]] QCoro::Task<void> loadChatFolders(std::shared_ptr<PreferencesStore> p, AppAccountBoundary b) override
    {
        return m_neutral.loadChatFolders(std::move(p), std::move(b));
    }
    [[nodiscard]] QCoro::Task<void> loadCachedChatInbox(AppAccountBoundary b) override { return m_neutral.loadCachedChatInbox(std::move(b)); }
    [[nodiscard]] int conversationCount() const override { return 0; }
    void loadChatMediaPrefs(const PreferencesStore&) override {}
    [[nodiscard]] QCoro::Task<QString> ensureDirectCallDeviceId() override { return m_neutral.ensureDirectCallDeviceId(); }
    [[nodiscard]] QCoro::Task<void> loadLiveStreams() override { return m_neutral.loadLiveStreams(); }
    [[nodiscard]] QCoro::Task<void> loadChats() override { return m_neutral.loadChats(); }
    [[nodiscard]] QCoro::Task<void> ensureDirectMessageE2EEV4() override { return m_neutral.ensureDirectMessageE2EEV4(); }
    [[nodiscard]] QCoro::Task<void> loadPushFoundation() override { return m_neutral.loadPushFoundation(); }

    [[nodiscard]] QCoro::Task<bool> endChatCall(QString threadId, QString callId, QString reason) override;
    [[nodiscard]] QCoro::Task<ChatCallFetchResult> fetchChatCallStateResult(QString threadId, QString callId) override;
    [[nodiscard]] QCoro::Task<void> deactivateNativePushDevice(QString token) override;
    [[nodiscard]] QCoro::Task<void> pollChatPulse() override;
    [[nodiscard]] QCoro::Task<std::optional<ChatThread>> openChatByUsername(QString username) override;
    [[nodiscard]] QList<ChatThread> inboxThreads() const override { return inbox; }
    [[nodiscard]] QList<InAppNotificationItem> inAppNotifications() const override { return {}; }
    [[nodiscard]] QCoro::Task<void> markNotificationRead(QString) override { co_return; }
    [[nodiscard]] QCoro::Task<void> refreshChatInbox() override { co_return; }
    [[nodiscard]] std::shared_ptr<RestrictedCallSession> restrictedCallSession() const override { return restricted; }
    void setRestrictedCallSession(std::shared_ptr<RestrictedCallSession> s) override { restricted = std::move(s); }
    [[nodiscard]] QCoro::Task<void> persistChatAttachmentOutbox() override { return m_neutral.persistChatAttachmentOutbox(); }
    void recoverInterruptedChatUploads() override { m_neutral.recoverInterruptedChatUploads(); }

    // "endChatCall:<thread>:<call>:<reason>", "fetch:<thread>:<call>", "pulse", "openByUsername:<name>", ...
    QStringList calls;
    bool endDelivered = true;
    // Answered in order; the last one repeats.
    std::deque<ChatCallFetchResult> fetchResults;
    QList<ChatThread> inbox;
    std::shared_ptr<RestrictedCallSession> restricted;

private:
    NeutralAppStateChat m_neutral;
};

class FakeCallOverlays final : public RootCallOverlays {
public:
    bool openChatCallOverlay(UiHost&, const ChatCallOverlayRequest& request) override
    {
        requests.push_back(request);
        return opens;
    }
    void closeInvalidChatCallOverlays(AppState&) override {}

    bool opens = true;
    std::vector<ChatCallOverlayRequest> requests;
};

// What one side of a channel received.
struct ChannelRecord {
    QString method;
    QVariant arguments;
};

// A native calls object over a state with a scripted chat, fake time, and a
// host messenger on which the test may serve "tolvane/calls" and
// "tolvane/call_bootstrap".
class NativeCallsFixture {
public:
    // Without a bootstrap, the one over "tolvane/call_bootstrap".
    explicit NativeCallsFixture(std::shared_ptr<NativeCallBootstrap> bootstrap = nullptr);
    ~NativeCallsFixture();

    // Serves a channel on the host messenger: records every call and answers
    // with `answer` (an invalid value answers "not implemented").
    void serve(const QString& channel, std::function<QVariant(const ChannelRecord&)> answer);
    // Records every call on a channel that still answers "not implemented".
    void record(const QString& channel);
    [[nodiscard]] QStringList methods(const QString& channel) const;
    [[nodiscard]] int count(const QString& channel, const QString& method) const;

    // Runs queued deliveries and continuations.
    void settle();
    // Moves fake time in steps, settling after each.
    void advance(qint64 micros, qint64 step = 100'000);
    // A finished load without a session, so the state is not loading.
    void finishLoading();
    void signIn(const QString& token = QStringLiteral("token-1"));

    FakeClock clock{Instant::fromMicros(1'700'000'000'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    SeededRandom random{7};
    AsyncRuntime runtime;
    QStringList spawnErrors;
    BinaryMessenger hostMessenger;
    BinaryMessenger inboundMessenger;
    ScriptedChat* chat = nullptr;
    std::unique_ptr<AppState> state;
    std::unique_ptr<FakeRootHost> host;
    FakeUiHost navigator;
    FakeCallOverlays overlays;
    QStringList controls;
    int bannerHides = 0;
    std::unique_ptr<TolvaneAppNativeCalls> calls;
    QMap<QString, QList<ChannelRecord>> received;

private:
    std::vector<std::unique_ptr<MethodChannel>> m_served;
};

[[nodiscard]] ChatThread chatWithId(const QString& id);
[[nodiscard]] ChatCallFetchResult fetchedCall(const QString& status, bool isCaller = false);

} // namespace vesk::test
