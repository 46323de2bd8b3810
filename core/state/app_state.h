#pragma once

#include "core/json/json_value.h"
#include "core/models/tolvane_user.h"
#include "core/state/account_reset_step.h"
#include "core/state/app_account_boundary.h"
#include "core/state/app_appearance_preferences.h"
#include "core/state/app_state_fields.h"
#include "core/state/app_state_services.h"
#include "core/state/host/state_host.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/shared_task.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AccountBoundTolvaneApi;
class AccountParts;
class AppRealtimeEvents;
class RecommendationClient;
class TolvaneApiException;
class AppStateAuth;
class AppStatePasscode;
class AppStateSecurity;
class ChatCryptoService;
class ChatE2EEV4Service;
struct ChatE2EEV4Boundary;
class ModerationRights;

// The one observable state of the application for the signed-in account:
// session, user, start-up and refresh progress, appearance, and the facets
// of the content, chat and channel parts. changed() is its one notification;
// every operation calls emit() after it changed something. Event loop only.
// After dispose() every captured boundary is stale and nothing notifies.
// It is the one host of its parts; each part is reached through its
// accessor (content(), chat(), vesks(), community(), ...).
class AppState : public QObject, public StateHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root creates the one AppState.")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString authMessage READ authMessage NOTIFY changed)
    Q_PROPERTY(QString securityMessage READ securityMessage NOTIFY changed)
    Q_PROPERTY(bool authenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(bool secureStorageUnavailable READ secureStorageUnavailable NOTIFY changed)
    Q_PROPERTY(bool legalAccessBlocked READ legalAccessBlocked NOTIFY changed)
    Q_PROPERTY(bool awaitingInitialProfile READ awaitingInitialProfile NOTIFY changed)
    Q_PROPERTY(bool backendBindingBlocked READ backendBindingBlocked NOTIFY changed)
    Q_PROPERTY(bool updateRequired READ updateRequired NOTIFY changed)
    Q_PROPERTY(bool refreshingRemote READ refreshingRemote NOTIFY changed)
    Q_PROPERTY(bool appLocked READ appLocked NOTIFY changed)
    Q_PROPERTY(QString themePreference READ themePreferenceName NOTIFY changed)
    Q_PROPERTY(bool themeChoiceCompleted READ themeChoiceCompleted NOTIFY changed)
    Q_PROPERTY(bool largeText READ largeText NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(bool shouldPromptThemeChoice READ shouldPromptThemeChoice NOTIFY changed)

public:
    // Sets every field to its initial value and makes the owned services;
    // reads no storage and touches no network. Throws ArgumentError without
    // both stores.
    explicit AppState(AppStateServices services, QObject* parent = nullptr);
    ~AppState() override;

    // ---- services ----
    [[nodiscard]] const std::shared_ptr<TolvaneApi>& api() const noexcept { return m_api; }
    [[nodiscard]] const std::shared_ptr<PreferencesStore>& preferences() const noexcept { return m_services.preferences; }
    [[nodiscard]] SecureStore& secureStore() const noexcept { return *m_services.secureStore; }
    [[nodiscard]] TimerSource& timers() const noexcept { return *m_services.timers; }
    [[nodiscard]] const Clock& clock() const noexcept { return *m_services.clock; }
    [[nodiscard]] RandomSource& random() const noexcept { return *m_services.random; }
    [[nodiscard]] AsyncRuntime& asyncRuntime() const noexcept { return *m_services.runtime; }
    [[nodiscard]] AppStateContent& content() const noexcept { return *m_content; }
    [[nodiscard]] AppStateChat& chat() const noexcept { return *m_chat; }
    [[nodiscard]] AppStateVesks& vesks() const noexcept { return *m_vesks; }
    [[nodiscard]] AppStateCommunity& community() const noexcept { return *m_community; }
    // The sign-in, passcode, security and moderation parts.
    [[nodiscard]] AppStateAuth& auth() const noexcept { return *m_auth; }
    [[nodiscard]] AppStatePasscode& appPasscode() const noexcept { return *m_appPasscode; }
    [[nodiscard]] AppStateSecurity& security() const noexcept { return *m_security; }
    [[nodiscard]] ModerationRights& moderation() const noexcept { return *m_moderation; }
    // People, saved vesks and trash, feed refresh and images, media-cache clearing.
    [[nodiscard]] AccountParts& accountParts() const noexcept { return *m_accountParts; }
    [[nodiscard]] AppStateMediaCaches& mediaCaches() const noexcept { return *m_services.mediaCaches; }
    // Made on first use; each batch goes through a view bound to the account
    // that is current when the batch is sent.
    [[nodiscard]] RecommendationClient& recommendationClient();
    // The v4 chat encryption service, made on first use over this state's
    // API client and secure store.
    [[nodiscard]] ChatE2EEV4Service& chatE2EEV4();
    // The chat crypto service of the older scheme and of temporary
    // plaintext files, made with the state and kept for its whole life.
    [[nodiscard]] ChatCryptoService& chatCrypto() const noexcept { return *m_chatCrypto; }
    [[nodiscard]] std::shared_ptr<ChatCryptoService> sharedChatCrypto() const noexcept { return m_chatCrypto; }
    // The signed-in account as the encryption service checks it: current
    // while isCurrentAccountBoundary holds for the account captured now.
    [[nodiscard]] ChatE2EEV4Boundary captureChatE2EEV4Boundary() const;
    // Every realtime frame of type "event", as received; ends at dispose().
    [[nodiscard]] AppRealtimeEvents& realtimeEvents() const noexcept { return *m_realtimeEvents; }
    void addRealtimeEvent(const JsonObject& frame);

    // ---- publication and disposal ----
    // Lets the facets tidy their lists after a change, then notifies.
    void emit();
    // Notifies only; silent once disposed.
    void notifyListeners();
    [[nodiscard]] bool hasListeners() const;
    // Final. Stops timers and background work in a fixed order and closes
    // the API client; late results are dropped from here on.
    void dispose();
    [[nodiscard]] bool isDisposed() const noexcept { return m_disposed; }

    // ---- status texts ----
    [[nodiscard]] const std::optional<QString>& error() const noexcept { return m_error; }
    [[nodiscard]] QString errorText() const { return m_error.value_or(QString()); }
    // Ignores a text that mentions "stale_auth_context" (any case): that is a
    // request dropped because the account changed. Does not notify.
    void setError(std::optional<QString> error);
    [[nodiscard]] const QString& authMessage() const noexcept { return m_authMessage; }
    void setAuthMessage(QString message) { m_authMessage = std::move(message); }
    [[nodiscard]] const QString& securityMessage() const noexcept { return m_securityMessage; }
    void setSecurityMessage(QString message) { m_securityMessage = std::move(message); }

    // ---- session and account ----
    [[nodiscard]] const std::optional<QString>& token() const noexcept { return m_session.token; }
    [[nodiscard]] const QString& authScheme() const noexcept { return m_session.authScheme; }
    [[nodiscard]] const std::optional<QString>& sessionId() const noexcept { return m_session.sessionId; }
    [[nodiscard]] qint64 sessionGeneration() const noexcept { return m_session.sessionGeneration; }
    void bumpSessionGeneration() noexcept { ++m_session.sessionGeneration; }
    // Sets the session on the state and then on the API client.
    void setSessionCredentials(std::optional<QString> token, QString authScheme, std::optional<QString> sessionId);
    // normalizeAuthSchemeForToken, for the sign-in part.
    [[nodiscard]] QString authSchemeForToken(const QString& token, const QString& storedScheme) const;
    [[nodiscard]] bool isAuthenticated() const;
    [[nodiscard]] bool secureStorageUnavailable() const noexcept { return m_session.secureStorageUnavailable; }
    [[nodiscard]] const TolvaneUser& user() const noexcept { return m_user; }
    void setUser(TolvaneUser user) { m_user = std::move(user); }
    [[nodiscard]] AppSignInFlow& signInFlow() noexcept { return m_signInFlow; }

    [[nodiscard]] AppAccountBoundary captureAccountBoundary() const;
    // The known people to offer as chat partners: the searchable known users
    // merged with the chat part's peers, once per username, sorted.
    [[nodiscard]] QList<TolvaneUser> chatInterlocutors() const;
    // None unless a non-empty token is set.
    [[nodiscard]] std::optional<AppAccountBoundary> captureAuthenticatedAccountBoundary() const;
    [[nodiscard]] bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const;
    // base + ":" + the present account's suffix.
    [[nodiscard]] QString accountPrefsKey(QStringView base) const;
    [[nodiscard]] QString accountPrefsSuffix() const;
    // A view of the API client that runs requests only while `boundary` is
    // current (else "stale_auth_context").
    [[nodiscard]] std::shared_ptr<AccountBoundTolvaneApi> accountApi(const AppAccountBoundary& boundary);

    // ---- secure session ----
    // Runs `action` (returning a QCoro::Task) after every action queued
    // before it has ended, however they ended.
    template<typename F>
    [[nodiscard]] auto serializeSessionPersistence(F action)
    {
        return m_sessionChain.run(std::move(action));
    }
    // The non-empty session values by key, moving legacy preference copies
    // into the secure store; empty with secureStorageUnavailable() set when
    // the store fails.
    [[nodiscard]] QCoro::Task<QMap<QString, QString>> loadSecureSession(std::shared_ptr<PreferencesStore> preferences);
    // None when missing or when the read fails.
    [[nodiscard]] QCoro::Task<std::optional<QString>> readSecure(QString key);
    [[nodiscard]] QString sessionIdentityBinding() const;
    // Never fails.
    [[nodiscard]] QCoro::Task<void> saveSessionIdentity(AppAccountBoundary boundary);
    // Never fails; does not notify.
    [[nodiscard]] QCoro::Task<void> restoreSessionIdentity();
    [[nodiscard]] QCoro::Task<void> recoverSecureSessionAfterUnlock();
    // The sign-in's persistence step, through the chain. Throws StateError
    // "Session persistence unavailable" or the secure store's error.
    [[nodiscard]] QCoro::Task<void> persistSignInSession(SignInSession session);

    // ---- start-up ----
    [[nodiscard]] QCoro::Task<void> load();
    // Every per-account part back to its empty form; does not notify.
    void enterRealMode();
    [[nodiscard]] bool loading() const noexcept { return m_remote.loading; }
    [[nodiscard]] bool legalAccessBlocked() const;
    [[nodiscard]] bool awaitingInitialProfile() const;
    [[nodiscard]] const AppRemoteStatus& remoteStatus() const noexcept { return m_remote; }
    [[nodiscard]] bool refreshingRemote() const noexcept { return m_remote.refreshingRemote; }
    void setRemoteSynced(bool synced) noexcept { m_remote.remoteSynced = synced; }
    void setHomeFeedLoading(bool loading) noexcept { m_remote.homeFeedLoading = loading; }
    void bumpHomeFeedRevision() noexcept { ++m_remote.homeFeedRevision; }
    [[nodiscard]] bool updateRequired() const noexcept { return m_remote.updateRequired; }
    void setUpdateRequired(bool required) noexcept { m_remote.updateRequired = required; }
    [[nodiscard]] bool backendBindingBlocked() const noexcept { return m_remote.backendBindingBlocked; }
    // The root clears it when the binding is prepared again on resume.
    void setBackendBindingBlocked(bool blocked) noexcept { m_remote.backendBindingBlocked = blocked; }
    [[nodiscard]] const QString& directCallDeviceId() const noexcept { return m_directCallDeviceId; }
    void setDirectCallDeviceId(QString id) { m_directCallDeviceId = std::move(id); }

    // Hooks of the root: binding preparation at load (false or a failure
    // blocks), and whether a rejected session should stay (true keeps it).
    std::function<QCoro::Task<bool>()> backendBindingPreparer;
    std::function<QCoro::Task<bool>()> sessionRecoveryCallback;

    // ---- remote refresh ----
    // One at a time: callers while one runs share it. Completes with the
    // main phase; never fails for service or network errors.
    [[nodiscard]] QCoro::Task<void> refreshRemote(bool silent = false);
    [[nodiscard]] TolvaneUser validatedSessionProfile(const JsonObject& answer) const;
    void recordLegalAccessDenial(const TolvaneApiException& error);

    // ---- expiry and logout ----
    // 401 that is not an update-required answer.
    [[nodiscard]] static bool isInvalidAuthError(const TolvaneApiException& error);
    [[nodiscard]] bool isInvalidAuthFailure(const TolvaneApiException& error) const override;
    [[nodiscard]] QCoro::Task<void> expireAuthSession();
    // Bumps the session generation and joins or starts the one logout.
    [[nodiscard]] QCoro::Task<void> logout();
    [[nodiscard]] QCoro::Task<void> logoutSession();
    // Ends when the logout that runs, if any, has ended; never fails.
    [[nodiscard]] QCoro::Task<void> awaitLogoutInFlight();

    // ---- appearance ----
    [[nodiscard]] AppThemePreference themePreference() const noexcept { return m_appearance.themePreference; }
    [[nodiscard]] QString themePreferenceName() const { return appThemePreferenceName(m_appearance.themePreference); }
    [[nodiscard]] bool themeChoiceCompleted() const noexcept { return m_appearance.themeChoiceCompleted; }
    [[nodiscard]] bool largeText() const noexcept { return m_appearance.largeText; }
    [[nodiscard]] bool reduceMotion() const noexcept { return m_appearance.reduceMotion; }
    // Copies the values in; does not notify.
    void restoreAppearancePreferences(const AppAppearancePreferences& preferences);
    // Shown first (notified), then written.
    [[nodiscard]] QCoro::Task<void> updateThemePreference(AppThemePreference preference);
    [[nodiscard]] QCoro::Task<void> updateAccessibility(std::optional<bool> largeText, std::optional<bool> reduceMotion);
    [[nodiscard]] bool shouldPromptThemeChoice() const;

    // ---- passcode, as start-up and logout use it ----
    [[nodiscard]] AppPasscodeStatus& passcode() noexcept { return m_passcode; }
    [[nodiscard]] bool appLocked() const noexcept { return m_passcode.locked; }
    [[nodiscard]] QCoro::Task<void> loadPasscodeConfiguration();

Q_SIGNALS:
    void changed();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    struct RefreshRun;

    void followListeners();

    [[nodiscard]] QCoro::Task<void> loadOnce();
    [[nodiscard]] QCoro::Task<void> loadSession(qint64 generation);
    [[nodiscard]] QCoro::Task<void> loadSignedIn(qint64 generation);
    void resetOwnAccountStep(AccountResetStep step);
    // A reported author blocked: their content goes everywhere and they head
    // the block list.
    void enterReportedAuthorBlock(const TolvaneUser& user);

    [[nodiscard]] QCoro::Task<void> refreshRemoteOnce(bool silent);
    [[nodiscard]] QCoro::Task<void> refreshMainPhase(std::shared_ptr<RefreshRun> run);
    [[nodiscard]] QCoro::Task<bool> refreshPreferences(std::shared_ptr<RefreshRun> run);
    [[nodiscard]] QCoro::Task<void> refreshFirstWave(std::shared_ptr<RefreshRun> run);
    [[nodiscard]] QCoro::Task<void> refreshVesks(std::shared_ptr<RefreshRun> run, OneShot<void> veskMetadataReady);
    [[nodiscard]] QCoro::Task<void> loadVesksAndRecents(std::shared_ptr<RefreshRun> run);
    [[nodiscard]] QCoro::Task<void> refreshHomeFeeds(std::shared_ptr<RefreshRun> run, OneShot<void> veskMetadataReady);
    [[nodiscard]] QCoro::Task<void> refreshWallet(std::shared_ptr<RefreshRun> run);
    [[nodiscard]] QCoro::Task<void> refreshSecondWave(std::shared_ptr<RefreshRun> run);
    void startEnrichment(std::shared_ptr<RefreshRun> run);
    [[nodiscard]] QCoro::Task<void> refreshEnrichment(std::shared_ptr<RefreshRun> run);
    [[nodiscard]] QCoro::Task<void> refreshEnrichmentWaves(std::shared_ptr<RefreshRun> run);
    // Runs `load` for at most the per-load limit; records its failure, and
    // passes on only an invalid-auth failure.
    [[nodiscard]] QCoro::Task<void> settle(std::shared_ptr<RefreshRun> run, QCoro::Task<void> load);
    [[nodiscard]] QCoro::Task<void> handleRefreshFailure(std::shared_ptr<RefreshRun> run, std::exception_ptr failure);
    [[nodiscard]] QCoro::Task<void> expireAfterRefresh();

    [[nodiscard]] QCoro::Task<void> expireAuthSessionIfCurrent();
    [[nodiscard]] QCoro::Task<void> logoutOnce();
    [[nodiscard]] QCoro::Task<QString> logoutDeviceId(bool signedIn);
    [[nodiscard]] QCoro::Task<void> persistLogout();
    [[nodiscard]] static QCoro::Task<void> persistLogoutStep(QPointer<AppState> self, std::shared_ptr<SecureStore> store,
                                                             std::shared_ptr<PreferencesStore> preferences);

    // Neutral stand-ins for the account parts that live elsewhere in the
    // state (friends, catalog recents, saved vesks, security, privacy,
    // moderation, feed images); each part fills its own in.
    [[nodiscard]] QCoro::Task<void> loadContactPrefs(std::shared_ptr<PreferencesStore> preferences);
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskPrefs(std::shared_ptr<PreferencesStore> preferences);
    [[nodiscard]] QCoro::Task<void> loadSavedVeskPrefs(std::shared_ptr<PreferencesStore> preferences);
    [[nodiscard]] QCoro::Task<void> loadSavedVesks();
    [[nodiscard]] QCoro::Task<void> loadSecuritySnapshot();
    void cancelPendingPrivacyChanges();
    void cancelCommentRestrictionTimer();
    void clearFeedImages();

    AppStateServices m_services;
    std::unique_ptr<AsyncRuntime> m_ownRuntime;

    bool m_disposed = false;
    bool m_listenerCheckPending = false;
    std::optional<QString> m_error;
    QString m_authMessage;
    QString m_securityMessage;
    AppSessionFields m_session;
    AppRemoteStatus m_remote;
    AppPasscodeStatus m_passcode;
    AppSignInFlow m_signInFlow;
    AppAppearancePreferences m_appearance;
    TolvaneUser m_user;
    QString m_directCallDeviceId;

    SerialChain m_sessionChain;
    SharedTask<void> m_secureSessionRecovery;
    SharedTask<void> m_remoteRefresh;
    SharedTask<void> m_remoteEnrichment;
    SharedTask<void> m_logout;
    SharedTask<void> m_authExpiry;

    std::shared_ptr<TolvaneApi> m_api;
    std::unique_ptr<AppRealtimeEvents> m_realtimeEvents;
    std::unique_ptr<AppStateContent> m_content;
    // Before the chat part, which clears its temporary plaintext.
    std::shared_ptr<ChatCryptoService> m_chatCrypto;
    std::unique_ptr<AppStateChat> m_chat;
    std::unique_ptr<AppStateVesks> m_vesks;
    std::unique_ptr<AppStateCommunity> m_community;
    std::unique_ptr<RecommendationClient> m_recommendations;
    std::unique_ptr<ChatE2EEV4Service> m_chatE2EEV4;
    std::unique_ptr<AppStateAuth> m_auth;
    std::unique_ptr<AppStatePasscode> m_appPasscode;
    std::unique_ptr<AppStateSecurity> m_security;
    std::unique_ptr<ModerationRights> m_moderation;
    // Last: it goes first and uses the parts above.
    std::unique_ptr<AccountParts> m_accountParts;
};

} // namespace vesk
