#pragma once

#include "core/state/app_account_boundary.h"
#include "core/state/app_state_fields.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class TolvaneApi;

// What the passcode, security, privacy and moderation parts need of the
// state core. AppState implements it; tests use a small fake. Event loop only.
class SecurityStateHost {
public:
    SecurityStateHost() = default;
    SecurityStateHost(const SecurityStateHost&) = delete;
    SecurityStateHost& operator=(const SecurityStateHost&) = delete;
    virtual ~SecurityStateHost();

    [[nodiscard]] virtual bool isDisposed() const = 0;
    // A token that is present and not empty.
    [[nodiscard]] virtual bool isAuthenticated() const = 0;
    [[nodiscard]] virtual const std::shared_ptr<TolvaneApi>& api() const = 0;

    // Ignores texts that mention "stale_auth_context"; does not notify.
    virtual void setError(std::optional<QString> error) = 0;
    virtual void setAuthMessage(QString message) = 0;
    [[nodiscard]] virtual const QString& securityMessage() const = 0;
    virtual void setSecurityMessage(QString message) = 0;
    // The publication step; silent once disposed.
    virtual void emit() = 0;

    // None unless a non-empty token is set.
    [[nodiscard]] virtual std::optional<AppAccountBoundary> captureAuthenticatedAccountBoundary() const = 0;
    [[nodiscard]] virtual bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const = 0;

    // The device passcode as start-up, the lock and logout see it.
    [[nodiscard]] virtual AppPasscodeStatus& passcode() = 0;
    // Bumps the session generation and joins or starts the one sign-out.
    [[nodiscard]] virtual QCoro::Task<void> logout() = 0;
};

} // namespace vesk
