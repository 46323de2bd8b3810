#include "tests/core/state/state_harness.h"

#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/failure_text.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/completed_task.h"

namespace vesk::test {

namespace {

QCoro::Task<QString> ready(QString value)
{
    co_return value;
}

QCoro::Task<void> runShorts(std::shared_ptr<FacetRecorder> recorder, OneShot<void> ready, RecordingContent* content,
                            RecordingVesks* vesks)
{
    co_await ready.wait();
    content->shortsSawVesksReady = vesks ? vesks->vesksLoaded : false;
    co_await recorder->run(QStringLiteral("content.loadShorts"));
}

} // namespace

QCoro::Task<void> FacetRecorder::run(QString call)
{
    calls.append(call);
    if (!load) {
        return completedTask();
    }
    return load(std::move(call));
}

QStringList FacetRecorder::matching(const QString& prefix) const
{
    QStringList found;
    for (const QString& call : calls) {
        if (call.startsWith(prefix)) {
            found.append(call);
        }
    }
    return found;
}

QString resetStepName(AccountResetStep step)
{
    return QString::number(static_cast<int>(step));
}

// ---- content ----

void RecordingContent::resetAccountStep(AccountResetStep step)
{
    m_recorder->note(QStringLiteral("content.reset:") + resetStepName(step));
    if (step == AccountResetStep::PublicationBookkeeping) {
        clips.rememberedShorts.clear();
        clips.deletedShortIds.clear();
        clips.deletedShortKeys.clear();
    }
}

void RecordingContent::scheduleStoryExpiry()
{
    m_recorder->note(QStringLiteral("content.scheduleStoryExpiry"));
    storyExpiryArmed = true;
}

void RecordingContent::cancelStoryExpiry()
{
    m_recorder->note(QStringLiteral("content.cancelStoryExpiry"));
    storyExpiryArmed = false;
}

QCoro::Task<void> RecordingContent::loadReportedContentPrefs(std::shared_ptr<PreferencesStore>)
{
    return m_recorder->run(QStringLiteral("content.loadReportedContentPrefs"));
}

QCoro::Task<void> RecordingContent::loadShorts(OneShot<void> veskMetadataReady)
{
    // The vesks recorder is not known here; the harness wires it after.
    return runShorts(m_recorder, std::move(veskMetadataReady), this, vesks);
}

QCoro::Task<void> RecordingContent::loadHomeCompanionClips() { return m_recorder->run(QStringLiteral("content.loadHomeCompanionClips")); }
QCoro::Task<void> RecordingContent::loadFeed() { return m_recorder->run(QStringLiteral("content.loadFeed")); }
QCoro::Task<void> RecordingContent::refreshPlatformModeratorStatus()
{
    return m_recorder->run(QStringLiteral("content.refreshPlatformModeratorStatus"));
}
void RecordingContent::setWalletSnapshot(const WalletSnapshot& snapshot)
{
    m_recorder->note(QStringLiteral("content.setWalletSnapshot"));
    wallet = snapshot;
}
QCoro::Task<void> RecordingContent::loadProfileContent() { return m_recorder->run(QStringLiteral("content.loadProfileContent")); }
QCoro::Task<void> RecordingContent::loadStories() { return m_recorder->run(QStringLiteral("content.loadStories")); }
QCoro::Task<void> RecordingContent::loadStoryHighlights() { return m_recorder->run(QStringLiteral("content.loadStoryHighlights")); }
QCoro::Task<void> RecordingContent::loadChannelPosts() { return m_recorder->run(QStringLiteral("content.loadChannelPosts")); }
QCoro::Task<void> RecordingContent::loadNotifications() { return m_recorder->run(QStringLiteral("content.loadNotifications")); }
QCoro::Task<void> RecordingContent::loadNotificationsGuarded()
{
    return m_recorder->run(QStringLiteral("content.loadNotificationsGuarded"));
}
QCoro::Task<void> RecordingContent::loadCatalogRecommendations(bool)
{
    return m_recorder->run(QStringLiteral("content.loadCatalogRecommendations"));
}
QCoro::Task<void> RecordingContent::loadAds() { return m_recorder->run(QStringLiteral("content.loadAds")); }
QCoro::Task<void> RecordingContent::loadNativeAds() { return m_recorder->run(QStringLiteral("content.loadNativeAds")); }
QCoro::Task<void> RecordingContent::loadWalletTransactions() { return m_recorder->run(QStringLiteral("content.loadWalletTransactions")); }
QCoro::Task<void> RecordingContent::loadInsights() { return m_recorder->run(QStringLiteral("content.loadInsights")); }
QCoro::Task<void> RecordingContent::loadCreatorStudio() { return m_recorder->run(QStringLiteral("content.loadCreatorStudio")); }
QCoro::Task<void> RecordingContent::ensureFreshNativeAds(bool force)
{
    return m_recorder->run(force ? QStringLiteral("content.ensureFreshNativeAds:force")
                                 : QStringLiteral("content.ensureFreshNativeAds"));
}

QCoro::Task<std::optional<PostItem>> RecordingContent::resolveSharedPost(QString id, QString repostId)
{
    m_recorder->note(QStringLiteral("content.resolveSharedPost:") + id + u':' + repostId);
    if (!sharedPost) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<PostItem>> answer = sharedPost(id, repostId);
    co_return co_await std::move(answer);
}

QCoro::Task<std::optional<ShortItem>> RecordingContent::resolveSharedShort(QString id, QString repostId)
{
    m_recorder->note(QStringLiteral("content.resolveSharedShort:") + id + u':' + repostId);
    if (!sharedShort) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ShortItem>> answer = sharedShort(id, repostId);
    co_return co_await std::move(answer);
}

QCoro::Task<std::optional<StoryItem>> RecordingContent::resolveSharedStory(QString id)
{
    m_recorder->note(QStringLiteral("content.resolveSharedStory:") + id);
    if (!sharedStory) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<StoryItem>> answer = sharedStory(id);
    co_return co_await std::move(answer);
}

// ---- chat ----

void RecordingChat::resetAccountStep(AccountResetStep step)
{
    m_recorder->note(QStringLiteral("chat.reset:") + resetStepName(step));
}

QCoro::Task<void> RecordingChat::clearTemporaryChatPlaintext(bool releaseOwner)
{
    return m_recorder->run(releaseOwner ? QStringLiteral("chat.clearTemporaryChatPlaintext:release")
                                        : QStringLiteral("chat.clearTemporaryChatPlaintext"));
}
QCoro::Task<void> RecordingChat::clearAttachmentCacheAccount(QString userId)
{
    return m_recorder->run(QStringLiteral("chat.clearAttachmentCacheAccount:") + userId);
}
QCoro::Task<void> RecordingChat::clearUploadSourcesAccount(QString userId)
{
    return m_recorder->run(QStringLiteral("chat.clearUploadSourcesAccount:") + userId);
}
QCoro::Task<void> RecordingChat::loadChatFolders(std::shared_ptr<PreferencesStore>, AppAccountBoundary)
{
    return m_recorder->run(QStringLiteral("chat.loadChatFolders"));
}
QCoro::Task<void> RecordingChat::loadCachedChatInbox(AppAccountBoundary)
{
    return m_recorder->run(QStringLiteral("chat.loadCachedChatInbox"));
}
QCoro::Task<QString> RecordingChat::ensureDirectCallDeviceId()
{
    m_recorder->note(QStringLiteral("chat.ensureDirectCallDeviceId"));
    return ready(ensureStoredDirectCallDeviceId(m_state));
}
QCoro::Task<void> RecordingChat::loadLiveStreams() { return m_recorder->run(QStringLiteral("chat.loadLiveStreams")); }
QCoro::Task<void> RecordingChat::loadChats() { return m_recorder->run(QStringLiteral("chat.loadChats")); }
QCoro::Task<void> RecordingChat::ensureDirectMessageE2EEV4() { return m_recorder->run(QStringLiteral("chat.ensureDirectMessageE2EEV4")); }
QCoro::Task<void> RecordingChat::loadPushFoundation() { return m_recorder->run(QStringLiteral("chat.loadPushFoundation")); }
QCoro::Task<void> RecordingChat::markNotificationRead(QString) { return m_recorder->run(QStringLiteral("chat.markNotificationRead")); }
QCoro::Task<void> RecordingChat::refreshChatInbox() { return m_recorder->run(QStringLiteral("chat.refreshChatInbox")); }
QCoro::Task<std::optional<ChatThread>> RecordingChat::openChatByUsername(QString)
{
    co_await m_recorder->run(QStringLiteral("chat.openChatByUsername"));
    co_return std::nullopt;
}
QCoro::Task<void> RecordingChat::pollChatPulse() { return m_recorder->run(QStringLiteral("chat.pollChatPulse")); }
QCoro::Task<void> RecordingChat::persistChatAttachmentOutbox()
{
    return m_recorder->run(QStringLiteral("chat.persistChatAttachmentOutbox"));
}

namespace {
QCoro::Task<bool> recordedEnd(std::shared_ptr<FacetRecorder> recorder, QString call)
{
    co_await recorder->run(call);
    co_return false;
}

QCoro::Task<ChatCallFetchResult> recordedFetch(std::shared_ptr<FacetRecorder> recorder, QString call)
{
    co_await recorder->run(call);
    co_return ChatCallFetchResult{};
}

} // namespace

QCoro::Task<bool> RecordingChat::endChatCall(QString, QString, QString)
{
    return recordedEnd(m_recorder, QStringLiteral("chat.endChatCall"));
}
QCoro::Task<ChatCallFetchResult> RecordingChat::fetchChatCallStateResult(QString, QString)
{
    return recordedFetch(m_recorder, QStringLiteral("chat.fetchChatCallStateResult"));
}
QCoro::Task<void> RecordingChat::deactivateNativePushDevice(QString)
{
    return m_recorder->run(QStringLiteral("chat.deactivateNativePushDevice"));
}

// ---- vesks, community, media ----

void RecordingVesks::resetAccountStep(AccountResetStep step)
{
    m_recorder->note(QStringLiteral("vesks.reset:") + resetStepName(step));
}

QCoro::Task<void> RecordingVesks::loadVesks()
{
    QCoro::Task<void> task = m_recorder->run(QStringLiteral("vesks.loadVesks"));
    co_await std::move(task);
    vesksLoaded = true;
}

QCoro::Task<void> RecordingVesks::loadCatalogRecentVeskDetails()
{
    return m_recorder->run(QStringLiteral("vesks.loadCatalogRecentVeskDetails"));
}

QCoro::Task<std::optional<VeskItem>> RecordingVesks::resolveSharedVesk(QString idOrSlug)
{
    m_recorder->note(QStringLiteral("vesks.resolveSharedVesk:") + idOrSlug);
    if (!sharedVesk) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<VeskItem>> answer = sharedVesk(idOrSlug);
    co_return co_await std::move(answer);
}

QCoro::Task<void> RecordingVesks::refreshVesks() { return m_recorder->run(QStringLiteral("vesks.refreshVesks")); }

void RecordingCommunity::resetAccountStep(AccountResetStep step)
{
    m_recorder->note(QStringLiteral("community.reset:") + resetStepName(step));
}

QCoro::Task<LiveLifecycleUpdate> RecordingCommunity::refreshLiveStreamLifecycle(QString id)
{
    m_recorder->note(QStringLiteral("community.refreshLiveStreamLifecycle:") + id);
    if (!liveLifecycle) {
        co_return LiveLifecycleUpdate{.disposition = LiveLifecycleDisposition::remoteGone, .stream = std::nullopt};
    }
    QCoro::Task<LiveLifecycleUpdate> answer = liveLifecycle(id);
    co_return co_await std::move(answer);
}

QCoro::Task<void> RecordingMediaCaches::resetSession() { return m_recorder->run(QStringLiteral("media.resetSession")); }
QCoro::Task<void> RecordingMediaCaches::clearPostImageAccount(QString accountKey)
{
    return m_recorder->run(QStringLiteral("media.clearPostImageAccount:") + accountKey);
}

// ---- harness ----

StateHarness::StateHarness() : StateHarness(Options{}) {}

StateHarness::StateHarness(Options options)
{
    runtime = std::make_unique<AsyncRuntime>();
    runtime->setSpawnErrorHook([this](std::exception_ptr error) { spawnErrors.append(failureText(error)); });
    AppStateServices services;
    services.preferences = options.preferencesStore ? options.preferencesStore : preferences;
    services.secureStore = options.secureStore ? options.secureStore : secure;
    services.api.baseUrl = options.baseUrl;
    services.api.requestTimeoutMicros = options.requestTimeoutMicros;
    services.timers = timers;
    if (options.fakeWallClock) {
        services.clock = &clock;
    }
    services.runtime = runtime.get();
    services.content = [this](AppState&) {
        auto facet = std::make_unique<RecordingContent>(recorder);
        content = facet.get();
        return facet;
    };
    services.chat = [this](AppState& owner) {
        auto facet = std::make_unique<RecordingChat>(owner, recorder);
        chat = facet.get();
        return facet;
    };
    services.vesks = [this](AppState&) {
        auto facet = std::make_unique<RecordingVesks>(recorder);
        vesks = facet.get();
        return facet;
    };
    services.community = [this](AppState&) {
        auto facet = std::make_unique<RecordingCommunity>(recorder);
        community = facet.get();
        return facet;
    };
    services.mediaCaches = std::make_shared<RecordingMediaCaches>(recorder);
    state = std::make_unique<AppState>(std::move(services));
    content->vesks = vesks;
}

StateHarness::~StateHarness()
{
    state.reset();
}

void StateHarness::signIn(const QString& token, const QString& sessionId, const QString& userId, const QString& scheme)
{
    state->setSessionCredentials(token, scheme, sessionId.isEmpty() ? std::nullopt : std::optional<QString>(sessionId));
    state->enterRealMode();
    if (!userId.isEmpty()) {
        state->setUser(userNamed(userId, QStringLiteral("user") + userId));
    }
}

TolvaneUser userNamed(const QString& id, const QString& username)
{
    TolvaneUser::Fields fields;
    fields.id = id;
    fields.username = username;
    fields.displayName = QStringLiteral("Пользователь ") + id;
    return TolvaneUser(fields);
}

} // namespace vesk::test
