#include "core/api/binding/in_flight_request_counter.h"

namespace vesk {

InFlightRequest::InFlightRequest(std::shared_ptr<InFlightRequestCounter> counter) : m_counter(std::move(counter))
{
    ++m_counter->m_count;
}

InFlightRequest::~InFlightRequest()
{
    release();
}

void InFlightRequest::release() noexcept
{
    if (m_counter) {
        --m_counter->m_count;
        m_counter.reset();
    }
}

std::shared_ptr<InFlightRequest> InFlightRequestCounter::begin()
{
    return std::make_shared<InFlightRequest>(shared_from_this());
}

} // namespace vesk
