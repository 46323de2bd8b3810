#pragma once

#include "core/api/http/http_client.h"

#include <memory>

namespace vesk {

class InFlightRequest;

// The request with its count: the count ends when the request is aborted,
// its sending fails, its answer's body ends, is cancelled or aborted, or
// both the request and its answer are dropped.
[[nodiscard]] std::shared_ptr<HttpRequest> countedHttpRequest(std::shared_ptr<HttpRequest> request,
                                                              std::shared_ptr<InFlightRequest> inFlight);

class CountedHttpRequest final : public HttpRequest {
public:
    CountedHttpRequest(std::shared_ptr<HttpRequest> inner, std::shared_ptr<InFlightRequest> inFlight);
    ~CountedHttpRequest() override;

    [[nodiscard]] const QByteArray& method() const override { return m_inner->method(); }
    [[nodiscard]] const QUrl& url() const override { return m_inner->url(); }
    [[nodiscard]] HttpHeaders& headers() override { return m_inner->headers(); }
    void setBody(std::shared_ptr<HttpBodySource> body) override;
    [[nodiscard]] qint64 bytesSent() const override { return m_inner->bytesSent(); }
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpResponse>> send() override;
    void abort(std::exception_ptr reason) override;

private:
    std::shared_ptr<HttpRequest> m_inner;
    std::shared_ptr<InFlightRequest> m_inFlight;
};

class CountedHttpResponse final : public HttpResponse {
public:
    CountedHttpResponse(std::shared_ptr<HttpResponse> inner, std::shared_ptr<InFlightRequest> inFlight);
    ~CountedHttpResponse() override;

    [[nodiscard]] int statusCode() const override { return m_inner->statusCode(); }
    [[nodiscard]] const HttpHeaders& headers() const override { return m_inner->headers(); }
    [[nodiscard]] std::optional<qint64> contentLength() const override { return m_inner->contentLength(); }
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> next(std::optional<qint64> idleTimeoutMicros) override;
    [[nodiscard]] bool isFinished() const override { return m_inner->isFinished(); }
    void cancel() override;
    void abort(std::exception_ptr reason) override;

private:
    std::shared_ptr<HttpResponse> m_inner;
    std::shared_ptr<InFlightRequest> m_inFlight;
};

} // namespace vesk
