#pragma once

#include "core/state/app_account_boundary.h"
#include "core/state/auth/facet_lifetime.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace vesk {

class TolvaneApi;
class StateHost;

// The account an asynchronous step of a state part works for, and the part
// itself: it holds while the part lives and the account is still current.
// Capture it before the first await. A scope without a boundary (a step
// that works for no account in particular) holds while the part lives.
class AccountScope {
public:
    AccountScope(StateHost& host, QObject* owner, std::optional<AppAccountBoundary> boundary);
    // For a part that is no QObject: it lives while `owner` does.
    AccountScope(StateHost& host, FacetLifetime::Watch owner, std::optional<AppAccountBoundary> boundary);

    // The owner is alive and the boundary current; when the owner is gone
    // the host is not asked (it may be gone too).
    [[nodiscard]] bool holds() const;
    [[nodiscard]] const std::optional<AppAccountBoundary>& boundary() const noexcept { return m_boundary; }
    // The API client bound to the boundary ("stale_auth_context" once it is
    // not current), or the plain client without one. Only while the owner
    // lives.
    [[nodiscard]] std::shared_ptr<TolvaneApi> api() const;

private:
    [[nodiscard]] bool ownerAlive() const;

    StateHost* m_host;
    QPointer<QObject> m_owner;
    std::optional<FacetLifetime::Watch> m_watch;
    std::optional<AppAccountBoundary> m_boundary;
};

// How an account call ended: its value, its failure, or stale (the owner
// went away or the account changed meanwhile: callers drop the answer and
// report nothing, the failure included).
template<typename T>
class AccountAnswer {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

public:
    [[nodiscard]] static AccountAnswer stale() { return AccountAnswer(); }
    [[nodiscard]] static AccountAnswer failure(std::exception_ptr error)
    {
        AccountAnswer answer;
        answer.m_failure = std::move(error);
        return answer;
    }
    [[nodiscard]] static AccountAnswer value(Stored value)
    {
        AccountAnswer answer;
        answer.m_value.emplace(std::move(value));
        return answer;
    }

    [[nodiscard]] bool isStale() const noexcept { return !m_value && !m_failure; }
    [[nodiscard]] bool failed() const noexcept { return m_failure != nullptr; }
    [[nodiscard]] const std::exception_ptr& error() const noexcept { return m_failure; }
    // The value; only when the call neither failed nor went stale.
    [[nodiscard]] Stored& get() { return *m_value; }
    [[nodiscard]] const Stored& get() const { return *m_value; }
    // Throws the failure, so a caller's own handler treats it as before.
    void rethrowFailure() const
    {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    AccountAnswer() = default;

    std::optional<Stored> m_value;
    std::exception_ptr m_failure;
};

// Awaits `task`, work done for the scope's account (a request, or a step of
// another part that makes requests), and then checks once that the scope
// holds: stale when it does not, whatever the task ended with.
template<typename T>
[[nodiscard]] QCoro::Task<AccountAnswer<T>> settle(AccountScope scope, QCoro::Task<T> task)
{
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace(true);
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!scope.holds()) {
        co_return AccountAnswer<T>::stale();
    }
    if (failure) {
        co_return AccountAnswer<T>::failure(failure);
    }
    co_return AccountAnswer<T>::value(std::move(*value));
}

// Runs `call(api)` on the scope's account-bound API client and settles it.
// `call` is invoked at once (before any await) and returns QCoro::Task<T>;
// a call that throws at once is a failure like any other. The client stays
// alive until the call ends.
template<typename T, typename Call>
[[nodiscard]] QCoro::Task<AccountAnswer<T>> accountCall(AccountScope scope, Call call)
{
    std::shared_ptr<TolvaneApi> api;
    std::optional<QCoro::Task<T>> task;
    std::exception_ptr early;
    try {
        api = scope.api();
        task.emplace(call(*api));
    } catch (...) {
        early = std::current_exception();
    }
    if (early) {
        co_return scope.holds() ? AccountAnswer<T>::failure(early) : AccountAnswer<T>::stale();
    }
    QCoro::Task<AccountAnswer<T>> settling = settle<T>(scope, std::move(*task));
    co_return co_await std::move(settling);
}

} // namespace vesk
