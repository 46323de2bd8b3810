#pragma once

#include "core/models/creator_studio_items.h"
#include "core/state/app_state.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/content/app_state_clip_lists.h"
#include "core/state/community/neutral_app_state_community.h"
#include "core/state/content/neutral_app_state_content.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/state/restricted_call_session.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <ostream>

// Readable texts in test failures.
// Both test headers define it; one definition when both are included.
#ifndef VESK_TEST_QSTRING_PRINT_TO
#define VESK_TEST_QSTRING_PRINT_TO
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace vesk::test {

class RecordingVesks;

// Every facet call in the order made ("content.loadFeed",
// "chat.reset:ChatSession", "media.resetSession", ...). A call that is a load
// runs `load` when it is set (the test decides what it does), else it
// completes at once.
struct FacetRecorder {
    QStringList calls;
    std::function<QCoro::Task<void>(QString call)> load;
    // Told of every call that is not a load too, when set (one log for
    // both kinds).
    std::function<void(const QString& call)> noted;

    [[nodiscard]] QCoro::Task<void> run(QString call);
    void note(QString call)
    {
        if (noted) {
            noted(call);
        }
        calls.append(std::move(call));
    }
    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }
    // The calls that start with `prefix`, in order.
    [[nodiscard]] QStringList matching(const QString& prefix) const;
};

[[nodiscard]] QString resetStepName(AccountResetStep step);

class RecordingContent final : public NeutralAppStateContent {
public:
    explicit RecordingContent(std::shared_ptr<FacetRecorder> recorder) : m_recorder(std::move(recorder)) {}

    void resetAccountStep(AccountResetStep step) override;
    void pruneDeletedPostCopies() override { m_recorder->note(QStringLiteral("content.pruneDeletedPostCopies")); }
    void applyReportedContentVisibility() override { m_recorder->note(QStringLiteral("content.applyReportedContentVisibility")); }
    void scheduleStoryExpiry() override;
    void cancelStoryExpiry() override;
    void startNotificationPulse() override { m_recorder->note(QStringLiteral("content.startNotificationPulse")); }
    void stopNotificationPulse() override { m_recorder->note(QStringLiteral("content.stopNotificationPulse")); }
    [[nodiscard]] QCoro::Task<void> loadReportedContentPrefs(std::shared_ptr<PreferencesStore>) override;
    [[nodiscard]] QCoro::Task<void> loadShorts(OneShot<void> veskMetadataReady) override;
    [[nodiscard]] QCoro::Task<void> loadHomeCompanionClips() override;
    [[nodiscard]] QCoro::Task<void> loadFeed() override;
    [[nodiscard]] QCoro::Task<void> refreshPlatformModeratorStatus() override;
    void setWalletSnapshot(const WalletSnapshot& snapshot) override;
    [[nodiscard]] QCoro::Task<void> loadProfileContent() override;
    [[nodiscard]] QCoro::Task<void> loadStories() override;
    [[nodiscard]] QCoro::Task<void> loadStoryHighlights() override;
    [[nodiscard]] QCoro::Task<void> loadChannelPosts() override;
    [[nodiscard]] QCoro::Task<void> loadNotifications() override;
    [[nodiscard]] QCoro::Task<void> loadNotificationsGuarded() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) override;
    [[nodiscard]] QCoro::Task<void> loadAds() override;
    [[nodiscard]] QCoro::Task<void> loadNativeAds() override;
    [[nodiscard]] QCoro::Task<void> loadWalletTransactions() override;
    [[nodiscard]] QCoro::Task<void> loadInsights() override;
    [[nodiscard]] QCoro::Task<void> loadCreatorStudio() override;
    void resetShortFeedModes() override { m_recorder->note(QStringLiteral("content.resetShortFeedModes")); }
    [[nodiscard]] QCoro::Task<std::optional<PostItem>> resolveSharedPost(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<ShortItem>> resolveSharedShort(QString id, QString repostId) override;
    [[nodiscard]] QCoro::Task<std::optional<StoryItem>> resolveSharedStory(QString id) override;
    void pauseNotificationPulse() override { m_recorder->note(QStringLiteral("content.pauseNotificationPulse")); }
    [[nodiscard]] QCoro::Task<void> ensureFreshNativeAds(bool force) override;
    using AppStateContent::ensureFreshNativeAds;
    using AppStateContent::loadShorts;

    // Shared links: none unless the test answers.
    std::function<QCoro::Task<std::optional<PostItem>>(QString id, QString repostId)> sharedPost;
    std::function<QCoro::Task<std::optional<ShortItem>>(QString id, QString repostId)> sharedShort;
    std::function<QCoro::Task<std::optional<StoryItem>>(QString id)> sharedStory;

    std::optional<WalletSnapshot> wallet;
    bool storyExpiryArmed = false;
    // Whether loadShorts saw the vesk load finished before it went on.
    std::optional<bool> shortsSawVesksReady;
    RecordingVesks* vesks = nullptr;

private:
    std::shared_ptr<FacetRecorder> m_recorder;
};

class RecordingChat final : public NeutralAppStateChat {
public:
    RecordingChat(AppState& state, std::shared_ptr<FacetRecorder> recorder)
        : NeutralAppStateChat(state), m_state(state), m_recorder(std::move(recorder))
    {
    }

    void resetAccountStep(AccountResetStep step) override;
    void scheduleChatHistoryPersistence() override { m_recorder->note(QStringLiteral("chat.scheduleChatHistoryPersistence")); }
    void resetConnectionStatus() override { m_recorder->note(QStringLiteral("chat.resetConnectionStatus")); }
    void stopAllLiveLocations() override { m_recorder->note(QStringLiteral("chat.stopAllLiveLocations")); }
    void cancelTypingTimers() override { m_recorder->note(QStringLiteral("chat.cancelTypingTimers")); }
    void cancelCallEndRetryTimer() override { m_recorder->note(QStringLiteral("chat.cancelCallEndRetryTimer")); }
    void closeRestrictedCallSession() override { m_recorder->note(QStringLiteral("chat.closeRestrictedCallSession")); }
    void clearNativeCallBootstrap() override { m_recorder->note(QStringLiteral("chat.clearNativeCallBootstrap")); }
    void clearDirectMessageEncryptionSetup() override { m_recorder->note(QStringLiteral("chat.clearDirectMessageEncryptionSetup")); }
    [[nodiscard]] QCoro::Task<void> clearTemporaryChatPlaintext(bool releaseOwner) override;
    [[nodiscard]] QCoro::Task<void> clearAttachmentCacheAccount(QString userId) override;
    [[nodiscard]] QCoro::Task<void> clearUploadSourcesAccount(QString userId) override;
    [[nodiscard]] QCoro::Task<void> loadChatFolders(std::shared_ptr<PreferencesStore>, AppAccountBoundary) override;
    [[nodiscard]] QCoro::Task<void> loadCachedChatInbox(AppAccountBoundary) override;
    [[nodiscard]] int conversationCount() const override { return cachedConversations; }
    void loadChatMediaPrefs(const PreferencesStore&) override { m_recorder->note(QStringLiteral("chat.loadChatMediaPrefs")); }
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
    [[nodiscard]] QList<ChatThread> inboxThreads() const override { return threads; }
    [[nodiscard]] QCoro::Task<bool> endChatCall(QString threadId, QString callId, QString reason) override;
    [[nodiscard]] QCoro::Task<ChatCallFetchResult> fetchChatCallStateResult(QString threadId, QString callId) override;
    [[nodiscard]] QCoro::Task<void> deactivateNativePushDevice(QString token) override;
    [[nodiscard]] std::shared_ptr<RestrictedCallSession> restrictedCallSession() const override { return restrictedCall; }
    void setRestrictedCallSession(std::shared_ptr<RestrictedCallSession> session) override
    {
        restrictedCall = std::move(session);
    }
    [[nodiscard]] QCoro::Task<void> persistChatAttachmentOutbox() override;
    void recoverInterruptedChatUploads() override { m_recorder->note(QStringLiteral("chat.recoverInterruptedChatUploads")); }

    int cachedConversations = 0;
    // What inboxThreads answers.
    QList<ChatThread> threads;
    std::shared_ptr<RestrictedCallSession> restrictedCall;
    // What the notification list holds (none unless the test adds some).
    QList<InAppNotificationItem> notifications;

private:
    AppState& m_state;
    std::shared_ptr<FacetRecorder> m_recorder;
};

class RecordingVesks final : public NeutralAppStateVesks {
public:
    explicit RecordingVesks(std::shared_ptr<FacetRecorder> recorder) : m_recorder(std::move(recorder)) {}
    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] QCoro::Task<void> loadVesks() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskDetails() override;
    [[nodiscard]] QCoro::Task<std::optional<VeskItem>> resolveSharedVesk(QString idOrSlug) override;
    [[nodiscard]] QCoro::Task<void> refreshVesks() override;
    [[nodiscard]] QList<VeskItem> knownVesks() const override { return {}; }

    bool vesksLoaded = false;
    // Shared links: none unless the test answers.
    std::function<QCoro::Task<std::optional<VeskItem>>(QString idOrSlug)> sharedVesk;

private:
    std::shared_ptr<FacetRecorder> m_recorder;
};

class RecordingCommunity final : public NeutralAppStateCommunity {
public:
    explicit RecordingCommunity(std::shared_ptr<FacetRecorder> recorder) : m_recorder(std::move(recorder)) {}
    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] QCoro::Task<LiveLifecycleUpdate> refreshLiveStreamLifecycle(QString id) override;

    // Shared links: the stream gone unless the test answers.
    std::function<QCoro::Task<LiveLifecycleUpdate>(QString id)> liveLifecycle;

private:
    std::shared_ptr<FacetRecorder> m_recorder;
};

class RecordingMediaCaches final : public AppStateMediaCaches {
public:
    explicit RecordingMediaCaches(std::shared_ptr<FacetRecorder> recorder) : m_recorder(std::move(recorder)) {}
    [[nodiscard]] QCoro::Task<void> resetSession() override;
    [[nodiscard]] QCoro::Task<void> clearPostImageAccount(QString accountKey) override;

private:
    std::shared_ptr<FacetRecorder> m_recorder;
};

// A state over in-memory stores, recording facets and fake state timers (the
// API client keeps real ones: its requests really go out).
struct StateHarness {
    struct Options {
        QString baseUrl = QStringLiteral("https://api.vesk.test/api");
        qint64 requestTimeoutMicros = 30'000'000;
        // Any other store instead of the in-memory one.
        std::shared_ptr<SecureStore> secureStore;
        std::shared_ptr<PreferencesStore> preferencesStore;
        // The state's wall clock is `clock` too (passcode blocks and the
        // like then move with advance()); the system clock otherwise.
        bool fakeWallClock = false;
    };

    StateHarness();
    explicit StateHarness(Options options);
    ~StateHarness();

    [[nodiscard]] AppState& operator*() const { return *state; }
    [[nodiscard]] AppState* operator->() const { return state.get(); }

    // Signs in as the loaded session would: credentials on the state and the
    // API client, per-account parts reset, the user known when given.
    void signIn(const QString& token, const QString& sessionId = QStringLiteral("sid-1"),
                const QString& userId = QString(), const QString& scheme = QStringLiteral("Token"));
    // Moves the state's fake clock, firing due timers.
    void advance(qint64 micros) { clock.advance(micros); }

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    FakeClock clock;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    std::shared_ptr<FacetRecorder> recorder = std::make_shared<FacetRecorder>();
    RecordingContent* content = nullptr;
    RecordingChat* chat = nullptr;
    RecordingVesks* vesks = nullptr;
    RecordingCommunity* community = nullptr;
    std::unique_ptr<AsyncRuntime> runtime;
    QStringList spawnErrors;
    std::unique_ptr<AppState> state;
};

[[nodiscard]] TolvaneUser userNamed(const QString& id, const QString& username);

} // namespace vesk::test
