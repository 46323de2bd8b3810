#pragma once

#include "core/state/app_account_boundary.h"
#include "core/state/app_state_fields.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class TolvaneApi;

// What the sign-in and recovery flows need of the state core: status texts,
// publication, the account boundary and the session steps. AppState
// implements it; tests use a small fake. Event loop only.
class AuthStateHost {
public:
    AuthStateHost() = default;
    AuthStateHost(const AuthStateHost&) = delete;
    AuthStateHost& operator=(const AuthStateHost&) = delete;
    virtual ~AuthStateHost();

    [[nodiscard]] virtual bool isDisposed() const = 0;
    [[nodiscard]] virtual const std::shared_ptr<TolvaneApi>& api() const = 0;
    // Ignores texts that mention "stale_auth_context"; does not notify.
    virtual void setError(std::optional<QString> error) = 0;
    virtual void setAuthMessage(QString message) = 0;
    // The publication step.
    virtual void emit() = 0;

    [[nodiscard]] virtual AppSignInFlow& signInFlow() = 0;
    [[nodiscard]] virtual AppAccountBoundary captureAccountBoundary() const = 0;
    [[nodiscard]] virtual bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const = 0;

    [[nodiscard]] virtual const std::optional<QString>& token() const = 0;
    [[nodiscard]] virtual qint64 sessionGeneration() const = 0;
    virtual void bumpSessionGeneration() = 0;
    // The scheme a token is sent with ("Bearer" for a JWT stored as "Token").
    [[nodiscard]] virtual QString authSchemeForToken(const QString& token, const QString& storedScheme) const = 0;
    // Joins or starts the one sign-out.
    [[nodiscard]] virtual QCoro::Task<void> logoutSession() = 0;
    // Ends when the sign-out that is running, if any, has ended.
    [[nodiscard]] virtual QCoro::Task<void> awaitLogoutInFlight() = 0;
    // Through the persistence chain; does nothing once the generation moved
    // on; throws when the session could not be stored.
    [[nodiscard]] virtual QCoro::Task<void> persistSignInSession(SignInSession session) = 0;
    // On the state and on the API client.
    virtual void setSessionCredentials(std::optional<QString> token, QString authScheme,
                                       std::optional<QString> sessionId) = 0;
    // Every per-account part back to its empty form; does not notify.
    virtual void enterRealMode() = 0;
    [[nodiscard]] virtual bool refreshingRemote() const = 0;
    // Joins or starts the one remote refresh; never fails for service errors.
    [[nodiscard]] virtual QCoro::Task<void> refreshRemote(bool silent) = 0;
};

} // namespace vesk
