#include "core/api/binding/counted_http_exchange.h"

#include "core/api/binding/in_flight_request_counter.h"

namespace vesk {

namespace {

QCoro::Task<std::shared_ptr<HttpResponse>> sendCounted(std::shared_ptr<HttpRequest> inner,
                                                      std::shared_ptr<InFlightRequest> inFlight)
{
    std::shared_ptr<HttpResponse> response;
    try {
        response = co_await inner->send();
    } catch (...) {
        inFlight->release();
        throw;
    }
    co_return std::make_shared<CountedHttpResponse>(std::move(response), std::move(inFlight));
}

QCoro::Task<std::optional<QByteArray>> nextCounted(std::shared_ptr<HttpResponse> inner,
                                                  std::shared_ptr<InFlightRequest> inFlight,
                                                  std::optional<qint64> idleTimeoutMicros)
{
    std::optional<QByteArray> chunk;
    try {
        chunk = co_await inner->next(idleTimeoutMicros);
    } catch (...) {
        inFlight->release();
        throw;
    }
    if (!chunk) {
        inFlight->release();
    }
    co_return chunk;
}

} // namespace

std::shared_ptr<HttpRequest> countedHttpRequest(std::shared_ptr<HttpRequest> request,
                                                std::shared_ptr<InFlightRequest> inFlight)
{
    return std::make_shared<CountedHttpRequest>(std::move(request), std::move(inFlight));
}

CountedHttpRequest::CountedHttpRequest(std::shared_ptr<HttpRequest> inner, std::shared_ptr<InFlightRequest> inFlight)
    : m_inner(std::move(inner)), m_inFlight(std::move(inFlight))
{
}

CountedHttpRequest::~CountedHttpRequest() = default;

void CountedHttpRequest::setBody(std::shared_ptr<HttpBodySource> body)
{
    m_inner->setBody(std::move(body));
}

QCoro::Task<std::shared_ptr<HttpResponse>> CountedHttpRequest::send()
{
    return sendCounted(m_inner, m_inFlight);
}

void CountedHttpRequest::abort(std::exception_ptr reason)
{
    m_inner->abort(std::move(reason));
    m_inFlight->release();
}

CountedHttpResponse::CountedHttpResponse(std::shared_ptr<HttpResponse> inner, std::shared_ptr<InFlightRequest> inFlight)
    : m_inner(std::move(inner)), m_inFlight(std::move(inFlight))
{
}

CountedHttpResponse::~CountedHttpResponse() = default;

QCoro::Task<std::optional<QByteArray>> CountedHttpResponse::next(std::optional<qint64> idleTimeoutMicros)
{
    return nextCounted(m_inner, m_inFlight, idleTimeoutMicros);
}

void CountedHttpResponse::cancel()
{
    m_inner->cancel();
    m_inFlight->release();
}

void CountedHttpResponse::abort(std::exception_ptr reason)
{
    m_inner->abort(std::move(reason));
    m_inFlight->release();
}

} // namespace vesk
