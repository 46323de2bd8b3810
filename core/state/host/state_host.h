#pragma once

#include "core/state/app_account_boundary.h"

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
class TimerSource;
class TolvaneApi;
class TolvaneApiException;
class TolvaneUser;

// What the account facets (people, vesks, feeds, media caches) need of the
// state core: session and boundary, services, status texts and publication.
// AppState implements it (the signatures are its own); tests use a small
// fake. Event loop only.
class StateHost {
public:
    StateHost() = default;
    StateHost(const StateHost&) = delete;
    StateHost& operator=(const StateHost&) = delete;
    virtual ~StateHost();

    [[nodiscard]] virtual bool isDisposed() const = 0;
    // A token that is present and not empty.
    [[nodiscard]] virtual bool isAuthenticated() const = 0;
    [[nodiscard]] virtual const TolvaneUser& user() const = 0;
    [[nodiscard]] virtual AppAccountBoundary captureAccountBoundary() const = 0;
    [[nodiscard]] virtual std::optional<AppAccountBoundary> captureAuthenticatedAccountBoundary() const = 0;
    [[nodiscard]] virtual bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const = 0;
    [[nodiscard]] virtual QString accountPrefsKey(QStringView base) const = 0;
    [[nodiscard]] virtual bool appLocked() const = 0;

    [[nodiscard]] virtual const std::shared_ptr<TolvaneApi>& api() const = 0;
    // Requests only while `boundary` is current, else "stale_auth_context".
    [[nodiscard]] virtual std::shared_ptr<AccountBoundTolvaneApi> accountApi(const AppAccountBoundary& boundary) = 0;
    [[nodiscard]] virtual const std::shared_ptr<PreferencesStore>& preferences() const = 0;
    [[nodiscard]] virtual const Clock& clock() const = 0;
    [[nodiscard]] virtual TimerSource& timers() const = 0;
    // Where fire-and-forget work reports what escapes it.
    [[nodiscard]] virtual AsyncRuntime& asyncRuntime() const = 0;

    [[nodiscard]] virtual const std::optional<QString>& error() const = 0;
    // Ignores texts that mention "stale_auth_context"; does not notify.
    virtual void setError(std::optional<QString> error) = 0;
    virtual void setSecurityMessage(QString message) = 0;
    // The publication step (tidies the lists, then notifies).
    virtual void emit() = 0;
    virtual void notifyListeners() = 0;

    // Refresh and session bookkeeping of the core.
    [[nodiscard]] virtual bool updateRequired() const = 0;
    [[nodiscard]] virtual bool backendBindingBlocked() const = 0;
    virtual void setRemoteSynced(bool synced) = 0;
    virtual void setHomeFeedLoading(bool loading) = 0;
    virtual void bumpHomeFeedRevision() = 0;
    // A 401 that is not an update-required answer.
    [[nodiscard]] virtual bool isInvalidAuthFailure(const TolvaneApiException& error) const = 0;
    virtual void recordLegalAccessDenial(const TolvaneApiException& error) = 0;
    [[nodiscard]] virtual QCoro::Task<void> expireAuthSession() = 0;
};

} // namespace vesk
