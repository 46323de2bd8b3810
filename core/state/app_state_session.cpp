#include "core/state/app_state.h"
#include "core/state/security/app_state_passcode.h"

#include "core/state/session_auth.h"
#include "core/state/session_identity.h"
#include "core/state/session_keys.h"
#include "core/storage/preferences_store.h"
#include "core/storage/secure_store.h"
#include "core/util/errors.h"
#include "core/util/async/completed_task.h"

#include <QPointer>

#include <array>

namespace vesk {

namespace {

const QString kPersistenceUnavailable = QStringLiteral("Session persistence unavailable");

QCoro::Task<void> writeIdentityIfCurrent(QPointer<AppState> self, AppAccountBoundary boundary, QString document,
                                         std::shared_ptr<SecureStore> store)
{
    if (!self || !self->isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    co_await store->write(session_keys::kIdentity.toString(), std::move(document));
}

QCoro::Task<void> persistSignIn(QPointer<AppState> self, SignInSession session, std::shared_ptr<SecureStore> store,
                                std::shared_ptr<PreferencesStore> preferences)
{
    using namespace session_keys;
    if (!self || self->sessionGeneration() != session.generation) {
        co_return;
    }
    // Set before any key changes: a stop half-way leaves the device signed out.
    if (!preferences->setBool(kLogoutPending.toString(), true)) {
        throw StateError(kPersistenceUnavailable);
    }
    co_await store->write(kToken.toString(), session.token.trimmed());
    if (const QString refresh = session.refreshToken.trimmed(); !refresh.isEmpty()) {
        co_await store->write(kRefreshToken.toString(), refresh);
    } else {
        co_await store->remove(kRefreshToken.toString());
    }
    if (const QString sessionId = session.sessionId.trimmed(); !sessionId.isEmpty()) {
        co_await store->write(kSessionId.toString(), sessionId);
    } else {
        co_await store->remove(kSessionId.toString());
    }
    if (!preferences->setString(kAuthScheme.toString(), session.authScheme)) {
        throw StateError(kPersistenceUnavailable);
    }
    for (const QStringView key : kSessionValues) {
        preferences->remove(key.toString());
    }
    if (!self || self->sessionGeneration() != session.generation) {
        co_return; // the newer operation decides; the flag stays set
    }
    if (!preferences->remove(kLogoutPending.toString())) {
        throw StateError(kPersistenceUnavailable);
    }
}

} // namespace

QCoro::Task<QMap<QString, QString>> AppState::loadSecureSession(std::shared_ptr<PreferencesStore> preferences)
{
    QPointer<AppState> self(this);
    std::shared_ptr<SecureStore> store = m_services.secureStore;
    m_session.secureStorageUnavailable = false;
    std::array<QString, std::size(session_keys::kSessionValues)> secure;
    bool failed = false;
    try {
        for (std::size_t i = 0; i < secure.size(); ++i) {
            secure[i] = (co_await store->read(session_keys::kSessionValues[i].toString())).value_or(QString()).trimmed();
        }
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return {};
    }
    if (failed) {
        m_session.secureStorageUnavailable = true;
        co_return {};
    }
    QMap<QString, QString> result;
    for (std::size_t i = 0; i < secure.size(); ++i) {
        const QString key = session_keys::kSessionValues[i].toString();
        QString value = secure[i];
        if (value.isEmpty()) {
            const QString legacy = preferences->getString(key).value_or(QString()).trimmed();
            if (!legacy.isEmpty()) {
                bool written = true;
                try {
                    co_await store->write(key, legacy);
                } catch (...) {
                    written = false;
                }
                if (!self) {
                    co_return {};
                }
                if (!written) {
                    // The remaining legacy copies stay for a later try.
                    m_session.secureStorageUnavailable = true;
                    co_return {};
                }
                value = legacy;
            }
        }
        preferences->remove(key);
        if (!value.isEmpty()) {
            result.insert(key, value);
        }
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> AppState::readSecure(QString key)
{
    std::shared_ptr<SecureStore> store = m_services.secureStore;
    try {
        co_return co_await store->read(std::move(key));
    } catch (...) {
    }
    co_return std::nullopt;
}

QString AppState::sessionIdentityBinding() const
{
    return sessionIdentityBindingFor(m_session.token, m_session.authScheme, m_session.sessionId);
}

QCoro::Task<void> AppState::saveSessionIdentity(AppAccountBoundary boundary)
{
    if (!isCurrentAccountBoundary(boundary) || m_user.id().trimmed().isEmpty()) {
        co_return;
    }
    QString document = sessionIdentityDocument(sessionIdentityBinding(), m_user);
    auto action = [self = QPointer<AppState>(this), boundary, document, store = m_services.secureStore] {
        return writeIdentityIfCurrent(self, boundary, document, store);
    };
    QCoro::Task<void> write = serializeSessionPersistence(std::move(action));
    try {
        co_await std::move(write);
    } catch (...) {
    }
}

QCoro::Task<void> AppState::restoreSessionIdentity()
{
    QPointer<AppState> self(this);
    const AppAccountBoundary boundary = captureAccountBoundary();
    std::shared_ptr<SecureStore> store = m_services.secureStore;
    std::optional<QString> document;
    try {
        document = co_await store->read(session_keys::kIdentity.toString());
    } catch (...) {
        co_return;
    }
    if (!self || !document || !isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    if (std::optional<TolvaneUser> user = sessionIdentityUser(*document, sessionIdentityBinding())) {
        m_user = std::move(*user);
    }
}

QCoro::Task<void> AppState::recoverSecureSessionAfterUnlock()
{
    if (!m_session.secureStorageUnavailable || isAuthenticated()) {
        return completedTask();
    }
    if (!m_secureSessionRecovery.isRunning() && m_remote.loading) {
        return completedTask();
    }
    auto start = [this] { return load(); };
    return m_secureSessionRecovery.run(std::move(start));
}

QCoro::Task<void> AppState::persistSignInSession(SignInSession session)
{
    QPointer<AppState> self(this);
    auto action = [self, session, store = m_services.secureStore, preferences = m_services.preferences] {
        return persistSignIn(self, session, store, preferences);
    };
    QCoro::Task<void> persisted = serializeSessionPersistence(std::move(action));
    co_await std::move(persisted);
    // A passcode forgotten with "Не помню код" whose deletion failed goes
    // before this account can lock behind it.
    if (self && self->m_passcode.forgottenDeletionPending) {
        QCoro::Task<bool> retry = self->m_appPasscode->retryForgottenPasscodeDeletion();
        co_await std::move(retry);
    }
}

} // namespace vesk
