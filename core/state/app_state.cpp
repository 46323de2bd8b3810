#include "core/state/app_state.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/recommendations/recommendation_client.h"
#include "core/crypto/chat_crypto_service.h"
#include "core/state/account_keys.h"
#include "core/state/app_realtime_events.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_clip_lists.h"
#include "core/state/community/app_state_community.h"
#include "core/state/content/app_state_content.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/community/neutral_app_state_community.h"
#include "core/state/content/content_part.h"
#include "core/state/media_cache/neutral_app_state_media_caches.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/state/feeds/feed_refresh.h"
#include "core/state/parts/account_parts.h"
#include "core/state/vesks/account_trash.h"
#include "core/models/trash_item.h"
#include "core/state/people/blocked_user_purge.h"
#include "core/state/people/people_search.h"
#include "core/state/auth/app_state_auth.h"
#include "core/state/security/app_state_passcode.h"
#include "core/state/security/app_state_security.h"
#include "core/state/security/moderation_rights.h"
#include "core/state/session_auth.h"
#include "core/storage/preferences_store.h"
#include "core/storage/secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/next_turn.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QPointer>

namespace vesk {

namespace {

constexpr qint64 kRecommendationBatchWindowMicros = 2'000'000;

template<typename T, typename Neutral, typename Factory>
std::unique_ptr<T> makeFacet(const Factory& factory, AppState& state)
{
    if (factory) {
        if (std::unique_ptr<T> facet = factory(state)) {
            return facet;
        }
    }
    if constexpr (std::is_constructible_v<Neutral, AppState&>) {
        return std::make_unique<Neutral>(state);
    } else {
        return std::make_unique<Neutral>();
    }
}

} // namespace

AppState::AppState(AppStateServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    if (!m_services.preferences || !m_services.secureStore) {
        throw ArgumentError(QStringLiteral("AppState needs a preferences store and a secure store"));
    }
    if (!m_services.timers) {
        m_services.timers = std::make_shared<QtTimerSource>();
    }
    if (!m_services.clock) {
        m_services.clock = &SystemClock::system();
    }
    if (!m_services.random) {
        m_services.random = &SecureRandom::secure();
    }
    if (!m_services.runtime) {
        m_ownRuntime = std::make_unique<AsyncRuntime>();
        m_services.runtime = m_ownRuntime.get();
    }
    if (!m_services.mediaCaches) {
        m_services.mediaCaches = std::make_shared<NeutralAppStateMediaCaches>();
    }
    if (!m_services.api.secureStore) {
        // The route manifest's anti-rollback floor lives beside the session.
        m_services.api.secureStore = m_services.secureStore;
    }
    m_api = TolvaneApi::create(m_services.api);
    m_realtimeEvents = std::make_unique<AppRealtimeEvents>();
    // The vesks come first: the content part reads the known vesks.
    m_vesks = makeFacet<AppStateVesks, NeutralAppStateVesks>(m_services.vesks, *this);
    if (m_services.content) {
        m_content = m_services.content(*this);
    }
    if (!m_content) {
        m_content = std::make_unique<ContentPart>(*this, *m_vesks);
    }
    m_chatCrypto = std::make_shared<ChatCryptoService>(ChatCryptoService::Dependencies{
        *m_services.secureStore, *m_services.clock, *m_services.timers, *m_services.random,
        m_services.chatCryptoRuntime ? *m_services.chatCryptoRuntime : ChatCryptoRuntime::process(),
        m_services.chatPlaintextFolder ? m_services.chatPlaintextFolder : ChatCryptoService::defaultTemporaryDirectory(),
        QCoreApplication::applicationPid()});
    if (m_services.chat) {
        m_chat = m_services.chat(*this);
    }
    if (!m_chat) {
        m_chat = std::make_unique<NeutralAppStateChat>(*this, m_chatCrypto.get());
    }
    m_community = makeFacet<AppStateCommunity, NeutralAppStateCommunity>(m_services.community, *this);
    m_auth = std::make_unique<AppStateAuth>(*this, m_services.frames, *m_services.runtime);
    m_appPasscode =
        std::make_unique<AppStatePasscode>(*this, m_services.secureStore, *m_services.clock, *m_services.random);
    m_security = std::make_unique<AppStateSecurity>(*this, *m_services.runtime);
    m_moderation = std::make_unique<ModerationRights>(*m_services.clock);
    m_accountParts =
        std::make_unique<AccountParts>(*this, AccountPartsNeighbours{*m_content, *m_chat, *m_vesks, *m_community,
                                                                      *m_security, m_services.mediaCaches.get()});
    if (auto* part = dynamic_cast<ContentPart*>(m_content.get())) {
        part->setBlockedAuthorHandler([this](const TolvaneUser& user) { enterReportedAuthorBlock(user); });
        part->setCommunity(m_community.get());
        part->setCatalogRefreshQuery([this] { return m_accountParts->feedRefresh().catalogFeedLoading(); });
        part->setChatPort(m_chat.get());
        part->setListenerQuery([this] { return hasListeners(); });
        part->setRecommendationClient([this]() -> RecommendationClient& { return recommendationClient(); });
        part->setModerationRights(m_moderation.get());
        part->setTrashRestorer([this](TrashItem item) { return m_accountParts->trash().restoreTrashItem(std::move(item)); });
        part->setPulseRefusal([this] { return awaitingInitialProfile() || m_remote.legalAccessDenied; });
        if (auto* chat = dynamic_cast<NeutralAppStateChat*>(m_chat.get())) {
            chat->setLiveStreamsLoader([part] { return part->loadLiveStreams(); });
            chat->setPulseHeadReconciler([part](JsonObject answer, QString knownHeadId) {
                return part->reconcileNotificationPulseHead(std::move(answer), std::move(knownHeadId));
            });
            chat->setNotificationCategoryQuery([part] { return part->notificationCategory(); });
        }
        if (auto* community = dynamic_cast<NeutralAppStateCommunity*>(m_community.get())) {
            community->setLiveStreamsFilter(
                [part](const std::function<bool(const LiveStreamItem&)>& keep) { part->filterLiveStreams(keep); });
        }
    }
}

void AppState::enterReportedAuthorBlock(const TolvaneUser& user)
{
    m_accountParts->purge().purgeBlockedUserContent(user);
    const QString id = user.id().trimmed();
    const QString username = user.username().trimmed().toLower();
    std::vector<BlockedUserItem> blocked{BlockedUserItem({user.id(), user.displayName(), user.username()})};
    for (const BlockedUserItem& item : m_security->securitySnapshot().blockedUsers()) {
        const bool sameId = !id.isEmpty() && item.id().trimmed() == id;
        const bool sameName = !username.isEmpty() && item.username().trimmed().toLower() == username;
        if (!sameId && !sameName) {
            blocked.push_back(item);
        }
    }
    m_security->setSecuritySnapshot(m_security->securitySnapshot().copyWith({.blockedUsers = std::move(blocked)}));
}

QString AppState::authSchemeForToken(const QString& token, const QString& storedScheme) const
{
    return normalizeAuthSchemeForToken(token, storedScheme);
}

bool AppState::isInvalidAuthFailure(const TolvaneApiException& error) const
{
    return isInvalidAuthError(error);
}

AppState::~AppState()
{
    dispose();
}

RecommendationClient& AppState::recommendationClient()
{
    if (!m_recommendations) {
        RecommendationClient::Options options;
        options.batchWindowMicros = kRecommendationBatchWindowMicros;
        options.accountApi = [self = QPointer<AppState>(this)]() -> std::shared_ptr<TolvaneApi> {
            if (!self) {
                return nullptr;
            }
            return self->accountApi(self->captureAccountBoundary());
        };
        m_recommendations = std::make_unique<RecommendationClient>(m_api, std::move(options));
    }
    return *m_recommendations;
}

void AppState::addRealtimeEvent(const JsonObject& frame)
{
    m_realtimeEvents->add(frame);
}

void AppState::emit()
{
    m_chat->scheduleChatHistoryPersistence();
    m_content->pruneDeletedPostCopies();
    removeDeletedShorts(m_content->clipLists());
    m_content->applyReportedContentVisibility();
    notifyListeners();
}

void AppState::notifyListeners()
{
    if (m_disposed) {
        return;
    }
    m_content->scheduleStoryExpiry();
    // The feed images leave with an account that changed or a lock.
    m_accountParts->handleStateChange();
    Q_EMIT changed();
}

bool AppState::hasListeners() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&AppState::changed));
}

void AppState::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&AppState::changed)) {
        followListeners();
    }
}

void AppState::disconnectNotify(const QMetaMethod& signal)
{
    // An invalid method means "every signal" was disconnected.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&AppState::changed)) {
        followListeners();
    }
}

void AppState::followListeners()
{
    // Qt calls the notify hooks under its connection lock, where asking who
    // is connected would deadlock: look on the next turn.
    if (m_listenerCheckPending) {
        return;
    }
    m_listenerCheckPending = true;
    postNextTurn(this, [this] {
        m_listenerCheckPending = false;
        if (!m_content) {
            return;
        }
        if (hasListeners()) {
            m_content->scheduleStoryExpiry();
        } else {
            m_content->cancelStoryExpiry();
        }
    });
}

void AppState::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    clearFeedImages();
    if (m_recommendations) {
        m_recommendations->dispose();
    }
    cancelCommentRestrictionTimer();
    m_content->cancelStoryExpiry();
    m_chat->resetConnectionStatus();
    cancelPendingPrivacyChanges();
    m_chat->stopAllLiveLocations();
    m_chat->cancelTypingTimers();
    m_chat->cancelCallEndRetryTimer();
    m_content->stopNotificationPulse();
    spawn(*m_services.runtime, m_chat->clearTemporaryChatPlaintext(true));
    m_realtimeEvents->close();
    m_api->close();
    disconnect(this, &AppState::changed, nullptr, nullptr);
}

void AppState::setError(std::optional<QString> error)
{
    if (error && error->toLower().contains(u"stale_auth_context")) {
        return;
    }
    m_error = std::move(error);
}

void AppState::setSessionCredentials(std::optional<QString> token, QString authScheme, std::optional<QString> sessionId)
{
    m_session.token = token;
    m_session.authScheme = authScheme;
    m_session.sessionId = sessionId;
    m_api->setToken(std::move(token));
    m_api->setAuthScheme(std::move(authScheme));
    m_api->setSessionId(std::move(sessionId));
}

bool AppState::isAuthenticated() const
{
    return m_session.token && !m_session.token->isEmpty();
}

QList<TolvaneUser> AppState::chatInterlocutors() const
{
    return m_chat->chatInterlocutors(m_accountParts->search().searchableKnownUsers());
}

AppAccountBoundary AppState::captureAccountBoundary() const
{
    return AppAccountBoundary{
        .token = m_session.token.value_or(QString()).trimmed(),
        .authScheme = m_session.authScheme.trimmed(),
        .sessionId = m_session.sessionId.value_or(QString()).trimmed(),
        .userId = m_user.id().trimmed(),
    };
}

std::optional<AppAccountBoundary> AppState::captureAuthenticatedAccountBoundary() const
{
    if (!isAuthenticated()) {
        return std::nullopt;
    }
    return captureAccountBoundary();
}

bool AppState::isCurrentAccountBoundary(const AppAccountBoundary& boundary) const
{
    return !m_disposed && accountBoundaryHolds(captureAccountBoundary(), boundary);
}

QString AppState::accountPrefsKey(QStringView base) const
{
    return accountPrefsKeyFor(base, m_user);
}

QString AppState::accountPrefsSuffix() const
{
    return accountPrefsSuffixFor(m_user);
}

std::shared_ptr<AccountBoundTolvaneApi> AppState::accountApi(const AppAccountBoundary& boundary)
{
    return m_api->boundToAccount([self = QPointer<AppState>(this), boundary] {
        return self && self->isCurrentAccountBoundary(boundary);
    });
}

} // namespace vesk
