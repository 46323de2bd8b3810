#include "core/util/async/timer_source.h"

#include "core/util/async/relay.h"

#include <utility>

namespace vesk {

namespace detail {
TimerTicket::~TimerTicket() = default;
} // namespace detail

TimerHandle::TimerHandle(std::shared_ptr<detail::TimerTicket> ticket) : m_ticket(std::move(ticket)) {}

TimerHandle::TimerHandle(TimerHandle&& other) noexcept : m_ticket(std::exchange(other.m_ticket, nullptr)) {}

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_ticket = std::exchange(other.m_ticket, nullptr);
    }
    return *this;
}

TimerHandle::~TimerHandle()
{
    cancel();
}

void TimerHandle::cancel()
{
    if (auto ticket = std::exchange(m_ticket, nullptr)) {
        ticket->cancel();
    }
}

void TimerHandle::detach() noexcept
{
    m_ticket.reset();
}

bool TimerHandle::isPending() const
{
    return m_ticket && m_ticket->isPending();
}

TimerSource::~TimerSource() = default;

QCoro::Task<void> TimerSource::sleep(qint64 micros)
{
    auto done = std::make_shared<detail::Completion<void>>();
    auto handle = schedule(micros, [done] { done->succeed(); });
    return detail::awaitCompletion(std::move(done), std::move(handle));
}

} // namespace vesk
