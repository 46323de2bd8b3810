#include "core/state/app_state.h"

#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_content.h"
#include "core/state/direct_call_device_id.h"
#include "core/state/session_auth.h"
#include "core/state/session_keys.h"
#include "core/state/state_json.h"
#include "core/storage/preferences_store.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"

#include <QPointer>

namespace vesk {

namespace {

constexpr qint64 kFirstRefreshWaitMicros = 12'000'000;
const QString kSavedCopyShown = QStringLiteral("Не удалось быстро обновить данные. Показана сохранённая версия.");

// Removed at every load: older builds kept these.
constexpr QStringView kLegacyStartupKeys[] = {u"vesk_chat_inbox_v1", u"vesk_app_passcode_hash",
                                              u"vesk_app_passcode_salt"};
constexpr QStringView kLegacyChatFoldersKey = u"vesk_chat_folders_v1";
constexpr QStringView kPasscodeFailuresKey = u"vesk_app_passcode_failures";

// A load stops applying once the session moved on or the state went away.
bool loadStopped(const QPointer<AppState>& self, qint64 generation)
{
    return !self || self->isDisposed() || self->sessionGeneration() != generation;
}

QCoro::Task<void> ignoringFailure(std::function<QCoro::Task<void>()> action)
{
    try {
        co_await action();
    } catch (...) {
    }
}

QCoro::Task<QMap<QString, QString>> readStoredSession(QPointer<AppState> self, qint64 generation,
                                                      std::shared_ptr<PreferencesStore> preferences)
{
    if (loadStopped(self, generation)
        || preferences->getBool(session_keys::kLogoutPending.toString()).value_or(false)) {
        co_return {};
    }
    co_return co_await self->loadSecureSession(preferences);
}

// The preferences file was damaged and set aside: its logout-pending flag
// may be gone with it, so a logout whose key deletions failed would come
// back as a session. Finish that logout instead (flag, then the keys) and
// read nothing; the device is signed out whatever the stores answer.
QCoro::Task<QMap<QString, QString>> finishLogoutOfDamagedPreferences(std::function<QCoro::Task<void>()> finishLogout)
{
    try {
        co_await finishLogout();
    } catch (...) {
    }
    co_return {};
}

qint64 storedInteger(const std::optional<QString>& text)
{
    bool ok = false;
    const qint64 value = text.value_or(QString()).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

QCoro::Task<void> AppState::load()
{
    QPointer<AppState> self(this);
    m_remote.loading = true;
    emit();
    std::exception_ptr failure;
    try {
        co_await loadOnce();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_remote.loading = false;
        emit();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> AppState::loadOnce()
{
    QPointer<AppState> self(this);
    const qint64 generation = m_session.sessionGeneration;
    spawn(*m_services.runtime, m_chat->clearTemporaryChatPlaintext(false));
    if (m_services.prepareDraftStorage) {
        spawn(*m_services.runtime, ignoringFailure(m_services.prepareDraftStorage));
    }

    std::shared_ptr<PreferencesStore> preferences = m_services.preferences;
    restoreAppearancePreferences(AppAppearancePreferences::fromPreferences(*preferences));
    emit();

    const QString deviceKey = session_keys::kDirectCallDeviceId.toString();
    m_directCallDeviceId = preferences->getString(deviceKey).value_or(QString()).trimmed();
    if (!isValidDirectCallDeviceId(m_directCallDeviceId)) {
        m_directCallDeviceId = state::randomUuidV4(*m_services.random);
        preferences->setString(deviceKey, m_directCallDeviceId);
    }

    std::shared_ptr<TolvaneApi> api = m_api;
    co_await api->initializeNetworkRoutes(preferences);
    if (!self || m_disposed) {
        co_return;
    }

    m_remote.backendBindingBlocked = false;
    if (backendBindingPreparer) {
        bool prepared = false;
        std::function<QCoro::Task<bool>()> preparer = backendBindingPreparer;
        try {
            prepared = co_await preparer();
        } catch (...) {
            prepared = false;
        }
        if (!self || m_disposed) {
            co_return;
        }
        m_remote.backendBindingBlocked = !prepared;
    }
    if (m_remote.backendBindingBlocked) {
        // A blocked binding sends nothing until it is prepared again.
        m_api->suspendBackendBinding();
        m_content->stopNotificationPulse();
    }

    for (const QStringView key : kLegacyStartupKeys) {
        preferences->remove(key.toString());
    }

    co_await loadSession(generation);
}

QCoro::Task<void> AppState::loadSession(qint64 generation)
{
    QPointer<AppState> self(this);
    std::shared_ptr<PreferencesStore> preferences = m_services.preferences;
    std::function<QCoro::Task<QMap<QString, QString>>()> read;
    if (preferences->startedFromDamagedFile() && !m_session.damagedPreferencesLogoutDone) {
        m_session.damagedPreferencesLogoutDone = true;
        read = [self, store = m_services.secureStore, preferences] {
            return finishLogoutOfDamagedPreferences(
                [self, store, preferences] { return persistLogoutStep(self, store, preferences); });
        };
    } else {
        read = [self, generation, preferences] { return readStoredSession(self, generation, preferences); };
    }
    QCoro::Task<QMap<QString, QString>> stored = serializeSessionPersistence(std::move(read));
    const QMap<QString, QString> session = co_await std::move(stored);
    if (loadStopped(self, generation)) {
        co_return;
    }

    using namespace session_keys;
    const QString tokenKey = kToken.toString();
    const QString sessionKey = kSessionId.toString();
    m_session.token = session.contains(tokenKey) ? std::optional<QString>(session.value(tokenKey)) : std::nullopt;
    const QString token = m_session.token.value_or(QString());
    const QString storedScheme = preferences->getString(kAuthScheme.toString()).value_or(QStringLiteral("Token"));
    m_session.authScheme = normalizeAuthSchemeForToken(token, storedScheme);
    if (!token.isEmpty() && m_session.authScheme != storedScheme) {
        preferences->setString(kAuthScheme.toString(), m_session.authScheme);
    }
    m_session.sessionId =
        session.contains(sessionKey) ? std::optional<QString>(session.value(sessionKey)) : std::nullopt;

    co_await loadPasscodeConfiguration();
    if (!self) {
        co_return;
    }
    const std::optional<QString> failures = co_await readSecure(kPasscodeFailuresKey.toString());
    if (loadStopped(self, generation)) {
        co_return;
    }
    m_passcode.failures = storedInteger(failures);
    m_passcode.locked = m_passcode.enabled && !token.isEmpty();
    preferences->remove(kLegacyChatFoldersKey.toString());

    m_chat->loadChatMediaPrefs(*preferences);
    m_api->setToken(m_session.token);
    m_api->setAuthScheme(m_session.authScheme);
    m_api->setSessionId(m_session.sessionId);

    if (token.isEmpty()) {
        enterRealMode();
        m_content->stopNotificationPulse();
        co_return;
    }
    co_await loadSignedIn(generation);
}

QCoro::Task<void> AppState::loadSignedIn(qint64 generation)
{
    QPointer<AppState> self(this);
    std::shared_ptr<PreferencesStore> preferences = m_services.preferences;
    enterRealMode();
    co_await restoreSessionIdentity();
    if (loadStopped(self, generation)) {
        co_return;
    }
    if (!m_user.id().isEmpty()) {
        const AppAccountBoundary boundary = captureAccountBoundary();
        co_await m_chat->loadChatFolders(preferences, boundary);
        if (!self || !isCurrentAccountBoundary(boundary)) {
            co_return;
        }
        co_await loadContactPrefs(preferences);
        if (!self || !isCurrentAccountBoundary(boundary)) {
            co_return;
        }
        co_await m_chat->loadCachedChatInbox(boundary);
        if (!self) {
            co_return;
        }
        if (m_chat->conversationCount() > 0 && isCurrentAccountBoundary(boundary)) {
            // Cached conversations are enough for the shell while the refresh runs.
            m_remote.loading = false;
            emit();
        }
    }
    if (m_remote.updateRequired || m_remote.backendBindingBlocked) {
        co_return;
    }
    std::shared_ptr<TimerSource> timers = m_services.timers;
    QCoro::Task<bool> refreshed = withTimeoutOrNone(refreshRemote(true), kFirstRefreshWaitMicros, *timers);
    const bool inTime = co_await std::move(refreshed);
    if (loadStopped(self, generation)) {
        co_return;
    }
    if (!inTime) {
        // The refresh goes on by itself.
        m_remote.remoteSynced = false;
        setError(kSavedCopyShown);
    }
    if (isAuthenticated()) {
        m_content->startNotificationPulse();
    }
}

} // namespace vesk
