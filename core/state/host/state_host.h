#pragma once

#include "core/state/app_account_boundary.h"
#include "core/state/app_state_fields.h"

#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class AccountBoundTolvaneApi;
class AsyncRuntime;
class Clock;
class PreferencesStore;
class RandomSource;
class TimerSource;
class TolvaneApi;
class TolvaneApiException;
class TolvaneUser;

// What every part of the state needs of its core: the session and the
// account boundary, the account-bound API, the stores, the clock, the status
// texts and the one notification. AppState implements it (the signatures
// are its own); tests use the one fake in tests/support. Event loop only.
// Account calls go through accountCall (account_call.h), which checks the
// boundary once after each await.
class StateHost {
public:
    StateHost() = default;
    StateHost(const StateHost&) = delete;
    StateHost& operator=(const StateHost&) = delete;
    virtual ~StateHost();

    // ---- session and boundary ----
    [[nodiscard]] virtual bool isDisposed() const = 0;
    // A token that is present and not empty.
    [[nodiscard]] virtual bool isAuthenticated() const = 0;
    [[nodiscard]] virtual const std::optional<QString>& token() const = 0;
    [[nodiscard]] virtual const TolvaneUser& user() const = 0;
    [[nodiscard]] virtual AppAccountBoundary captureAccountBoundary() const = 0;
    // None unless a non-empty token is set.
    [[nodiscard]] virtual std::optional<AppAccountBoundary> captureAuthenticatedAccountBoundary() const = 0;
    [[nodiscard]] virtual bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const = 0;
    [[nodiscard]] virtual QString accountPrefsKey(QStringView base) const = 0;
    [[nodiscard]] virtual bool appLocked() const = 0;

    // ---- services ----
    [[nodiscard]] virtual const std::shared_ptr<TolvaneApi>& api() const = 0;
    // Requests only while `boundary` is current, else "stale_auth_context".
    [[nodiscard]] virtual std::shared_ptr<AccountBoundTolvaneApi> accountApi(const AppAccountBoundary& boundary) = 0;
    [[nodiscard]] virtual const std::shared_ptr<PreferencesStore>& preferences() const = 0;
    [[nodiscard]] virtual const Clock& clock() const = 0;
    [[nodiscard]] virtual TimerSource& timers() const = 0;
    [[nodiscard]] virtual RandomSource& random() const = 0;
    // Where fire-and-forget work reports what escapes it.
    [[nodiscard]] virtual AsyncRuntime& asyncRuntime() const = 0;

    // ---- status texts and publication ----
    [[nodiscard]] virtual const std::optional<QString>& error() const = 0;
    // Ignores texts that mention "stale_auth_context"; does not notify.
    virtual void setError(std::optional<QString> error) = 0;
    virtual void setAuthMessage(QString message) = 0;
    [[nodiscard]] virtual const QString& securityMessage() const = 0;
    virtual void setSecurityMessage(QString message) = 0;
    // The publication step (tidies the lists, then notifies); silent once
    // disposed.
    virtual void emit() = 0;
    virtual void notifyListeners() = 0;

    // ---- refresh bookkeeping ----
    [[nodiscard]] virtual bool updateRequired() const = 0;
    [[nodiscard]] virtual bool backendBindingBlocked() const = 0;
    virtual void setRemoteSynced(bool synced) = 0;
    virtual void setHomeFeedLoading(bool loading) = 0;
    virtual void bumpHomeFeedRevision() = 0;
    [[nodiscard]] virtual bool refreshingRemote() const = 0;
    // Joins or starts the one remote refresh; never fails for service errors.
    [[nodiscard]] virtual QCoro::Task<void> refreshRemote(bool silent) = 0;
    // A 401 that is not an update-required answer.
    [[nodiscard]] virtual bool isInvalidAuthFailure(const TolvaneApiException& error) const = 0;
    virtual void recordLegalAccessDenial(const TolvaneApiException& error) = 0;
    [[nodiscard]] virtual QCoro::Task<void> expireAuthSession() = 0;

    // ---- sign-in and sign-out ----
    [[nodiscard]] virtual AppSignInFlow& signInFlow() = 0;
    [[nodiscard]] virtual qint64 sessionGeneration() const = 0;
    virtual void bumpSessionGeneration() = 0;
    // The scheme a token is sent with ("Bearer" for a JWT stored as "Token").
    [[nodiscard]] virtual QString authSchemeForToken(const QString& token, const QString& storedScheme) const = 0;
    // On the state and on the API client.
    virtual void setSessionCredentials(std::optional<QString> token, QString authScheme,
                                       std::optional<QString> sessionId) = 0;
    // Through the persistence chain; does nothing once the generation moved
    // on; throws when the session could not be stored.
    [[nodiscard]] virtual QCoro::Task<void> persistSignInSession(SignInSession session) = 0;
    // Every per-account part back to its empty form; does not notify.
    virtual void enterRealMode() = 0;
    // Bumps the session generation and joins or starts the one sign-out.
    [[nodiscard]] virtual QCoro::Task<void> logout() = 0;
    // Joins or starts the one sign-out.
    [[nodiscard]] virtual QCoro::Task<void> logoutSession() = 0;
    // Ends when the sign-out that is running, if any, has ended.
    [[nodiscard]] virtual QCoro::Task<void> awaitLogoutInFlight() = 0;

    // ---- device passcode and the direct-call device ----
    // The device passcode as start-up, the lock and logout see it.
    [[nodiscard]] virtual AppPasscodeStatus& passcode() = 0;
    [[nodiscard]] virtual const QString& directCallDeviceId() const = 0;
    virtual void setDirectCallDeviceId(QString id) = 0;
};

} // namespace vesk
