#include "core/api/http/qt_http_request.h"

#include "core/api/http/http_errors.h"
#include "core/api/http/qt_http_exchange.h"
#include "core/util/async/cancellation_token.h"

namespace vesk {

namespace {

QCoro::Task<std::shared_ptr<HttpResponse>> sendExchange(std::shared_ptr<QtHttpExchange> exchange)
{
    co_await QtHttpExchange::send(exchange);
    exchange->responseClaimed = true;
    co_return std::make_shared<QtHttpResponse>(exchange);
}

} // namespace

std::optional<qint64> parseContentLength(const std::optional<QByteArray>& value)
{
    if (!value) {
        return std::nullopt;
    }
    const QByteArray trimmed = value->trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 18) {
        return std::nullopt;
    }
    for (const char c : trimmed) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return trimmed.toLongLong();
}

QtHttpRequest::QtHttpRequest(std::shared_ptr<QtHttpExchange> exchange) : m_exchange(std::move(exchange)) {}

QtHttpRequest::~QtHttpRequest()
{
    if (!m_exchange->responseClaimed && !m_exchange->isDone()) {
        m_exchange->abort(std::make_exception_ptr(CancelledError(QStringLiteral("Request dropped"))));
    }
}

const QByteArray& QtHttpRequest::method() const
{
    return m_exchange->method;
}

const QUrl& QtHttpRequest::url() const
{
    return m_exchange->url;
}

HttpHeaders& QtHttpRequest::headers()
{
    return m_exchange->requestHeaders;
}

void QtHttpRequest::setBody(std::shared_ptr<HttpBodySource> body)
{
    m_exchange->body = std::move(body);
}

qint64 QtHttpRequest::bytesSent() const
{
    return m_exchange->bytesSent();
}

QCoro::Task<std::shared_ptr<HttpResponse>> QtHttpRequest::send()
{
    return sendExchange(m_exchange);
}

void QtHttpRequest::abort(std::exception_ptr reason)
{
    m_exchange->abort(std::move(reason));
}

QtHttpResponse::QtHttpResponse(std::shared_ptr<QtHttpExchange> exchange) : m_exchange(std::move(exchange)) {}

QtHttpResponse::~QtHttpResponse()
{
    m_exchange->cancelBody();
}

int QtHttpResponse::statusCode() const
{
    return m_exchange->statusCode();
}

const HttpHeaders& QtHttpResponse::headers() const
{
    return m_exchange->responseHeaders();
}

std::optional<qint64> QtHttpResponse::contentLength() const
{
    // A length beside a transfer coding says nothing about the body.
    if (m_exchange->responseHeaders().contains("transfer-encoding")) {
        return std::nullopt;
    }
    return parseContentLength(m_exchange->responseHeaders().value("content-length"));
}

QCoro::Task<std::optional<QByteArray>> QtHttpResponse::next(std::optional<qint64> idleTimeoutMicros)
{
    return QtHttpExchange::next(m_exchange, idleTimeoutMicros);
}

bool QtHttpResponse::isFinished() const
{
    return m_exchange->isFinished();
}

void QtHttpResponse::cancel()
{
    m_exchange->cancelBody();
}

void QtHttpResponse::abort(std::exception_ptr reason)
{
    m_exchange->abort(std::move(reason));
}

} // namespace vesk
