#include "core/state/app_state.h"

#include "core/api/tolvane_api_exception.h"
#include "core/state/auth/friendly_auth_error.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_content.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/state/session_keys.h"
#include "core/storage/preferences_store.h"
#include "core/storage/secure_store.h"
#include "core/util/async/when_all.h"
#include "core/util/errors.h"

#include <QPointer>

#include <vector>

namespace vesk {

namespace {

const QString kSessionExpired = sessionExpiredMessage();
const QString kLogoutNotRecorded =
    QStringLiteral("Не удалось сохранить выход на устройстве. Повторите выход перед закрытием приложения.");

QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

QString firstNonEmpty(const std::optional<QString>& preferred, const std::optional<QString>& other)
{
    const QString first = preferred.value_or(QString());
    return first.isEmpty() ? other.value_or(QString()) : first;
}

} // namespace

bool AppState::isInvalidAuthError(const TolvaneApiException& error)
{
    return error.statusCode() == 401 && !error.isUpdateRequired();
}

QCoro::Task<void> AppState::expireAuthSession()
{
    auto start = [this] { return expireAuthSessionIfCurrent(); };
    return m_authExpiry.run(std::move(start));
}

QCoro::Task<void> AppState::expireAuthSessionIfCurrent()
{
    QPointer<AppState> self(this);
    const AppAccountBoundary boundary = captureAccountBoundary();
    if (sessionRecoveryCallback) {
        std::function<QCoro::Task<bool>()> callback = sessionRecoveryCallback;
        bool keep = false;
        try {
            keep = co_await callback();
        } catch (...) {
            keep = false;
        }
        if (!self || keep) {
            co_return;
        }
    }
    if (!isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    co_await logout();
    if (!self) {
        co_return;
    }
    m_authMessage = kSessionExpired;
    setError(kSessionExpired);
    emit();
}

QCoro::Task<void> AppState::logout()
{
    ++m_session.sessionGeneration;
    return logoutSession();
}

QCoro::Task<void> AppState::logoutSession()
{
    auto start = [this] { return logoutOnce(); };
    return m_logout.run(std::move(start));
}

QCoro::Task<void> AppState::awaitLogoutInFlight()
{
    if (!m_logout.isRunning()) {
        co_return;
    }
    // Joins the running one; the factory is not called.
    auto start = [this] { return logoutOnce(); };
    QCoro::Task<void> running = m_logout.run(std::move(start));
    try {
        co_await std::move(running);
    } catch (...) {
    }
}

QCoro::Task<void> AppState::logoutOnce()
{
    QPointer<AppState> self(this);
    std::shared_ptr<TolvaneApi> api = m_api;
    std::shared_ptr<AppStateMediaCaches> media = m_services.mediaCaches;
    const QString userId = m_user.id();

    m_chat->closeRestrictedCallSession();
    m_chat->clearNativeCallBootstrap();

    // The request revokes the session being left, whatever the state holds
    // by the time it goes out.
    const QString token = firstNonEmpty(m_session.token, api->token()).trimmed();
    const QString scheme = m_session.authScheme.trimmed().isEmpty() ? api->authScheme() : m_session.authScheme;
    const QString sessionId = firstNonEmpty(m_session.sessionId, api->sessionId());
    QCoro::Task<QString> deviceId = logoutDeviceId(!token.isEmpty());

    m_remoteRefresh = SharedTask<void>();
    m_remoteEnrichment = SharedTask<void>();
    m_remote.refreshingRemote = false;

    std::vector<QCoro::Task<void>> clearing;
    clearing.push_back(m_chat->clearTemporaryChatPlaintext(false));
    clearing.push_back(media->clearPostImageAccount(userId));
    clearing.push_back(ignoringFailure(m_chat->clearAttachmentCacheAccount(userId)));
    clearing.push_back(ignoringFailure(m_chat->clearUploadSourcesAccount(userId)));

    m_chat->stopAllLiveLocations();
    m_content->stopNotificationPulse();

    m_session.token.reset();
    m_session.authScheme = QStringLiteral("Token");
    m_session.sessionId.reset();
    m_signInFlow = AppSignInFlow();
    api->setToken(std::nullopt);
    api->setAuthScheme(QStringLiteral("Token"));
    api->setSessionId(std::nullopt);

    m_chat->clearDirectMessageEncryptionSetup();
    m_passcode.locked = false;
    m_passcode.failures = 0;
    m_remote.remoteSynced = false;
    m_remote.loading = false;
    enterRealMode();
    m_content->resetShortFeedModes();
    m_authMessage.clear();
    emit();

    std::exception_ptr storageFailure;
    try {
        co_await persistLogout();
    } catch (...) {
        storageFailure = std::current_exception();
    }

    // Also after a storage failure: the server session is revoked either way.
    if (!token.isEmpty()) {
        try {
            const QString device = (co_await std::move(deviceId)).trimmed();
            JsonObject body;
            if (!device.isEmpty()) {
                body.insert(QStringLiteral("device_id"), JsonValue(device));
            }
            // Named first: GCC 12 destroys a temporary made inside a co_await twice.
            const std::optional<QString> session =
                sessionId.isEmpty() ? std::nullopt : std::optional<QString>(sessionId);
            QCoro::Task<JsonObject> revoking = api->postLogoutJson(scheme, session, token, body);
            co_await std::move(revoking);
        } catch (...) {
        }
    }
    try {
        co_await media->resetSession();
    } catch (...) {
    }
    std::exception_ptr clearingFailure;
    try {
        co_await whenAll(std::move(clearing));
    } catch (...) {
        clearingFailure = std::current_exception();
    }
    if (self) {
        emit();
    }
    if (storageFailure) {
        std::rethrow_exception(storageFailure);
    }
    if (clearingFailure) {
        std::rethrow_exception(clearingFailure);
    }
}

QCoro::Task<QString> AppState::logoutDeviceId(bool signedIn)
{
    if (!signedIn) {
        co_return QString();
    }
    if (const QString present = m_directCallDeviceId.trimmed(); !present.isEmpty()) {
        co_return present;
    }
    co_return co_await m_chat->ensureDirectCallDeviceId();
}

QCoro::Task<void> AppState::persistLogout()
{
    auto action = [self = QPointer<AppState>(this), store = m_services.secureStore,
                   preferences = m_services.preferences] { return persistLogoutStep(self, store, preferences); };
    QCoro::Task<void> step = serializeSessionPersistence(std::move(action));
    co_await std::move(step);
}

QCoro::Task<void> AppState::persistLogoutStep(QPointer<AppState> self, std::shared_ptr<SecureStore> store,
                                              std::shared_ptr<PreferencesStore> preferences)
{
    using namespace session_keys;
    // The flag first: keys a failed deletion leaves behind are not believed.
    bool saved = false;
    try {
        saved = preferences->setBool(kLogoutPending.toString(), true);
    } catch (...) {
        saved = false;
    }
    bool deleted = true;
    for (const QStringView key : {kToken, kRefreshToken, kSessionId, kIdentity}) {
        try {
            co_await store->remove(key.toString());
        } catch (...) {
            deleted = false;
        }
        if (!deleted) {
            break;
        }
    }
    if (!saved && !deleted && self) {
        self->m_authMessage = kLogoutNotRecorded;
        self->setError(kLogoutNotRecorded);
        self->emit();
    }
    for (const QStringView key : {kToken, kAuthScheme, kRefreshToken, kSessionId, kChatInboxCache}) {
        if (!preferences->remove(key.toString())) {
            throw StateError(QStringLiteral("Session persistence unavailable"));
        }
    }
}

} // namespace vesk
