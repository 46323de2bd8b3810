#pragma once

#include "core/util/errors.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>

namespace vesk {

// Work that stopped because it was cancelled. spawn() does not report it.
class CancelledError : public VeskError {
public:
    explicit CancelledError(QString message = {});
    [[nodiscard]] QString toString() const override;
};

namespace detail {
struct CancellationState;
} // namespace detail

// Keeps an onCancelled callback registered; dropping it unregisters.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, quint64 id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void reset() noexcept;

private:
    std::weak_ptr<detail::CancellationState> m_state;
    quint64 m_id = 0;
};

// The observing side of a CancellationSource; copies are cheap. A default
// token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;

    [[nodiscard]] bool isCancelled() const noexcept;
    [[nodiscard]] bool canBeCancelled() const noexcept { return static_cast<bool>(m_state); }
    [[nodiscard]] QString reason() const;
    // Throws CancelledError (with the reason) once cancelled.
    void throwIfCancelled() const;

    // Runs `callback` once at cancellation, in registration order, or at
    // once when already cancelled (then the registration is empty).
    [[nodiscard]] CancellationRegistration onCancelled(std::function<void()> callback) const;

    // Completes at cancellation. Never completes for a token that cannot be
    // cancelled, or whose source goes away uncancelled.
    [[nodiscard]] QCoro::Task<void> whenCancelled() const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : m_state(std::move(state)) {}

    std::shared_ptr<detail::CancellationState> m_state;
};

// Owns the right to cancel. Destroying it does not cancel.
class CancellationSource {
public:
    CancellationSource();
    CancellationSource(CancellationSource&&) noexcept = default;
    CancellationSource& operator=(CancellationSource&&) noexcept = default;
    CancellationSource(const CancellationSource&) = delete;
    CancellationSource& operator=(const CancellationSource&) = delete;
    ~CancellationSource();

    // The first call runs the callbacks (inside it) and answers true; later
    // ones answer false. When callbacks throw, all still run and the first
    // exception is rethrown at the end.
    bool cancel(QString reason = {});
    [[nodiscard]] bool isCancelled() const noexcept;
    [[nodiscard]] CancellationToken token() const;

private:
    std::shared_ptr<detail::CancellationState> m_state;
};

} // namespace vesk
