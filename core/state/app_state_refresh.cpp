#include "core/state/app_state.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/creator_studio_items.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_content.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/state/failure_text.h"
#include "core/state/session_profile.h"
#include "core/util/async/spawn.h"
#include "core/util/async/when_all.h"
#include "core/util/async/with_timeout.h"
#include "core/util/async/completed_task.h"

#include <QPointer>

#include <vector>

namespace vesk {

// One refresh: the account it works for and the first failure of its loads,
// shared by the main phase and the enrichment.
struct AppState::RefreshRun {
    AppAccountBoundary boundary;
    std::exception_ptr firstFailure;
};

namespace {

constexpr qint64 kLoadLimitMicros = 15'000'000;

struct ClassifiedFailure {
    std::optional<TolvaneApiException> apiError;
    bool invalidAuth = false;
    QString text;
};

ClassifiedFailure classify(const std::exception_ptr& failure)
{
    ClassifiedFailure result;
    result.text = failureText(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        result.apiError = error;
        result.invalidAuth = AppState::isInvalidAuthError(error);
    } catch (...) {
    }
    return result;
}

bool holds(const QPointer<AppState>& self, const AppAccountBoundary& boundary)
{
    return self && self->isCurrentAccountBoundary(boundary);
}

} // namespace

QCoro::Task<void> AppState::refreshRemote(bool silent)
{
    if (m_remote.updateRequired || m_remote.backendBindingBlocked) {
        return completedTask();
    }
    auto start = [this, silent] { return refreshRemoteOnce(silent); };
    return m_remoteRefresh.run(std::move(start));
}

TolvaneUser AppState::validatedSessionProfile(const JsonObject& answer) const
{
    return vesk::validatedSessionProfile(answer, m_user.id());
}

void AppState::recordLegalAccessDenial(const TolvaneApiException& error)
{
    if (isAuthenticated() && error.isLegalAcceptanceRequired()) {
        m_remote.legalAccessDenied = true;
        m_content->stopNotificationPulse();
    }
}

QCoro::Task<void> AppState::refreshRemoteOnce(bool silent)
{
    QPointer<AppState> self(this);
    auto run = std::make_shared<RefreshRun>();
    run->boundary = captureAccountBoundary();
    m_remote.refreshingRemote = true;
    m_remote.homeFeedLoading = true;
    if (!silent) {
        emit();
    }
    std::exception_ptr failure;
    try {
        co_await refreshMainPhase(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        co_await handleRefreshFailure(run, failure);
    }
    if (holds(self, run->boundary)) {
        m_remote.homeFeedLoading = false;
        m_remote.refreshingRemote = false;
        m_remote.loading = false;
        emit();
    }
}

QCoro::Task<void> AppState::refreshMainPhase(std::shared_ptr<RefreshRun> run)
{
    QPointer<AppState> self(this);
    std::shared_ptr<TimerSource> timers = m_services.timers;
    std::shared_ptr<AccountBoundTolvaneApi> api = accountApi(run->boundary);
    QCoro::Task<JsonObject> profileRequest = withTimeout(api->getJson(QStringLiteral("/profile/")), kLoadLimitMicros, *timers);
    const JsonObject profile = co_await std::move(profileRequest);
    if (!holds(self, run->boundary)) {
        co_return;
    }
    m_user = validatedSessionProfile(profile);
    m_remote.initialProfilePending = false;
    m_remote.legalAccessDenied = false;
    spawn(*m_services.runtime, saveSessionIdentity(run->boundary));
    m_remote.loading = false;
    m_remote.remoteSynced = true;
    setError(std::nullopt);
    emit();

    if (!co_await refreshPreferences(run)) {
        co_return;
    }
    co_await refreshFirstWave(run);
    if (!holds(self, run->boundary) || legalAccessBlocked()) {
        co_return;
    }
    co_await refreshSecondWave(run);
    if (!holds(self, run->boundary)) {
        co_return;
    }
    m_content->applyReportedContentVisibility();
    m_remote.remoteSynced = true;
    setError(run->firstFailure ? std::optional<QString>(failureText(run->firstFailure)) : std::nullopt);
    m_remote.loading = false;
    emit();
    m_content->startNotificationPulse();
    startEnrichment(run);
}

QCoro::Task<bool> AppState::refreshPreferences(std::shared_ptr<RefreshRun> run)
{
    QPointer<AppState> self(this);
    std::shared_ptr<PreferencesStore> preferences = m_services.preferences;
    co_await m_chat->loadChatFolders(preferences, run->boundary);
    if (!holds(self, run->boundary)) {
        co_return false;
    }
    co_await loadContactPrefs(preferences);
    if (!holds(self, run->boundary)) {
        co_return false;
    }
    co_await loadCatalogRecentVeskPrefs(preferences);
    if (!holds(self, run->boundary)) {
        co_return false;
    }
    std::vector<QCoro::Task<void>> saved;
    saved.push_back(loadSavedVeskPrefs(preferences));
    saved.push_back(m_content->loadReportedContentPrefs(preferences));
    co_await whenAll(std::move(saved));
    co_return holds(self, run->boundary);
}

QCoro::Task<void> AppState::refreshFirstWave(std::shared_ptr<RefreshRun> run)
{
    OneShot<void> veskMetadataReady;
    std::vector<QCoro::Task<void>> wave;
    wave.push_back(refreshVesks(run, veskMetadataReady));
    wave.push_back(refreshHomeFeeds(run, veskMetadataReady));
    wave.push_back(settle(run, m_content->refreshPlatformModeratorStatus()));
    wave.push_back(settle(run, refreshWallet(run)));
    co_await whenAll(std::move(wave));
}

QCoro::Task<void> AppState::refreshVesks(std::shared_ptr<RefreshRun> run, OneShot<void> veskMetadataReady)
{
    std::exception_ptr failure;
    try {
        co_await settle(run, loadVesksAndRecents(run));
    } catch (...) {
        failure = std::current_exception();
    }
    // The clip feed waits for this whatever its outcome.
    veskMetadataReady.complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> AppState::loadVesksAndRecents(std::shared_ptr<RefreshRun> run)
{
    QPointer<AppState> self(this);
    co_await m_vesks->loadVesks();
    if (holds(self, run->boundary)) {
        spawn(*m_services.runtime, m_vesks->loadCatalogRecentVeskDetails());
    }
}

QCoro::Task<void> AppState::refreshHomeFeeds(std::shared_ptr<RefreshRun> run, OneShot<void> veskMetadataReady)
{
    QPointer<AppState> self(this);
    std::vector<QCoro::Task<void>> feeds;
    feeds.push_back(settle(run, m_content->loadShorts(veskMetadataReady)));
    feeds.push_back(settle(run, m_content->loadHomeCompanionClips()));
    feeds.push_back(settle(run, m_content->loadFeed()));
    co_await whenAll(std::move(feeds));
    if (holds(self, run->boundary)) {
        m_remote.homeFeedLoading = false;
        ++m_remote.homeFeedRevision;
        emit();
    }
}

QCoro::Task<void> AppState::refreshWallet(std::shared_ptr<RefreshRun> run)
{
    QPointer<AppState> self(this);
    std::shared_ptr<AccountBoundTolvaneApi> api = accountApi(run->boundary);
    const JsonObject answer = co_await api->getJson(QStringLiteral("/wallet/"));
    if (holds(self, run->boundary)) {
        m_content->setWalletSnapshot(WalletSnapshot::fromJson(answer));
    }
}

QCoro::Task<void> AppState::refreshSecondWave(std::shared_ptr<RefreshRun> run)
{
    std::vector<QCoro::Task<void>> wave;
    wave.push_back(settle(run, m_content->loadProfileContent()));
    wave.push_back(settle(run, m_chat->loadLiveStreams()));
    wave.push_back(settle(run, m_content->loadStories()));
    wave.push_back(settle(run, m_content->loadStoryHighlights()));
    wave.push_back(settle(run, m_content->loadChannelPosts()));
    co_await whenAll(std::move(wave));
}

void AppState::startEnrichment(std::shared_ptr<RefreshRun> run)
{
    if (m_remoteEnrichment.isRunning()) {
        return;
    }
    auto start = [this, run] { return refreshEnrichment(run); };
    spawn(*m_services.runtime, m_remoteEnrichment.run(std::move(start)));
}

QCoro::Task<void> AppState::refreshEnrichment(std::shared_ptr<RefreshRun> run)
{
    QPointer<AppState> self(this);
    std::exception_ptr failure;
    try {
        co_await refreshEnrichmentWaves(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !holds(self, run->boundary)) {
        co_return;
    }
    const ClassifiedFailure classified = classify(failure);
    if (classified.invalidAuth) {
        co_await expireAfterRefresh();
        co_return;
    }
    setError(classified.text);
    emit();
}

QCoro::Task<void> AppState::refreshEnrichmentWaves(std::shared_ptr<RefreshRun> run)
{
    QPointer<AppState> self(this);
    std::vector<QCoro::Task<void>> first;
    first.push_back(settle(run, m_chat->loadChats()));
    first.push_back(settle(run, m_chat->ensureDirectMessageE2EEV4()));
    first.push_back(settle(run, loadSavedVesks()));
    first.push_back(settle(run, loadSecuritySnapshot()));
    first.push_back(settle(run, m_content->loadNotificationsGuarded()));
    first.push_back(settle(run, m_chat->loadPushFoundation()));
    first.push_back(settle(run, m_content->loadCatalogRecommendations(true)));
    first.push_back(settle(run, m_content->loadAds()));
    first.push_back(settle(run, m_content->loadNativeAds()));
    first.push_back(settle(run, m_content->loadWalletTransactions()));
    co_await whenAll(std::move(first));
    if (!holds(self, run->boundary)) {
        co_return;
    }
    std::vector<QCoro::Task<void>> second;
    second.push_back(settle(run, m_content->loadInsights()));
    second.push_back(settle(run, m_content->loadCreatorStudio()));
    co_await whenAll(std::move(second));
    if (!holds(self, run->boundary)) {
        co_return;
    }
    if (run->firstFailure) {
        setError(failureText(run->firstFailure));
    }
    emit();
}

QCoro::Task<void> AppState::settle(std::shared_ptr<RefreshRun> run, QCoro::Task<void> load)
{
    QPointer<AppState> self(this);
    std::shared_ptr<TimerSource> timers = m_services.timers;
    std::exception_ptr failure;
    try {
        // Only the wait stops at the limit: the load's own boundary checks
        // decide about its late result.
        co_await withTimeout(std::move(load), kLoadLimitMicros, *timers);
        co_return;
    } catch (const TolvaneApiException& error) {
        if (isInvalidAuthError(error)) {
            throw;
        }
        failure = std::current_exception();
        if (holds(self, run->boundary)) {
            self->recordLegalAccessDenial(error);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!run->firstFailure) {
        run->firstFailure = failure;
    }
}

QCoro::Task<void> AppState::handleRefreshFailure(std::shared_ptr<RefreshRun> run, std::exception_ptr failure)
{
    if (!isCurrentAccountBoundary(run->boundary)) {
        co_return;
    }
    m_remote.remoteSynced = false;
    const ClassifiedFailure classified = classify(failure);
    if (classified.invalidAuth) {
        co_await expireAfterRefresh();
        co_return;
    }
    if (classified.apiError) {
        recordLegalAccessDenial(*classified.apiError);
    }
    setError(classified.text);
}

QCoro::Task<void> AppState::expireAfterRefresh()
{
    // A refresh never fails: what the expiry's logout reports stays there.
    try {
        co_await expireAuthSession();
    } catch (...) {
    }
}

} // namespace vesk
