#include "core/util/async/cancellation_token.h"

#include "core/util/async/relay.h"

#include <map>
#include <utility>

namespace vesk {

namespace detail {

struct CancellationState {
    std::map<quint64, std::function<void()>> callbacks;
    std::shared_ptr<Completion<void>> cancelled = std::make_shared<Completion<void>>();
    QString reason;
    quint64 nextId = 1;
    bool isCancelled = false;
};

} // namespace detail

CancelledError::CancelledError(QString message) : VeskError(std::move(message)) {}

QString CancelledError::toString() const
{
    return message().isEmpty() ? QStringLiteral("Cancelled") : QStringLiteral("Cancelled: ") + message();
}

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancellationState> state, quint64 id)
    : m_state(std::move(state)), m_id(id)
{}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration()
{
    reset();
}

void CancellationRegistration::reset() noexcept
{
    if (auto state = m_state.lock()) {
        state->callbacks.erase(m_id);
    }
    m_state.reset();
    m_id = 0;
}

bool CancellationToken::isCancelled() const noexcept
{
    return m_state && m_state->isCancelled;
}

QString CancellationToken::reason() const
{
    return m_state ? m_state->reason : QString();
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled()) {
        throw CancelledError(m_state->reason);
    }
}

CancellationRegistration CancellationToken::onCancelled(std::function<void()> callback) const
{
    if (!m_state) {
        return {};
    }
    if (m_state->isCancelled) {
        callback();
        return {};
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return CancellationRegistration(m_state, id);
}

QCoro::Task<void> CancellationToken::whenCancelled() const
{
    // A token that cannot be cancelled waits on a slot nobody completes.
    return detail::awaitCompletion(m_state ? m_state->cancelled : std::make_shared<detail::Completion<void>>());
}

CancellationSource::CancellationSource() : m_state(std::make_shared<detail::CancellationState>()) {}

CancellationSource::~CancellationSource() = default;

bool CancellationSource::cancel(QString reason)
{
    auto state = m_state;
    if (!state || state->isCancelled) {
        return false;
    }
    state->isCancelled = true;
    state->reason = std::move(reason);
    // One at a time, so a callback that drops another registration is seen.
    std::exception_ptr firstError;
    while (!state->callbacks.empty()) {
        auto node = state->callbacks.extract(state->callbacks.begin());
        try {
            node.mapped()();
        } catch (...) {
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    }
    state->cancelled->succeed();
    if (firstError) {
        std::rethrow_exception(firstError);
    }
    return true;
}

bool CancellationSource::isCancelled() const noexcept
{
    return m_state && m_state->isCancelled;
}

CancellationToken CancellationSource::token() const
{
    return CancellationToken(m_state);
}

} // namespace vesk
