#pragma once

#include "core/api/http/http_client.h"

#include <memory>

namespace vesk {

class QtHttpExchange;

class QtHttpRequest final : public HttpRequest {
public:
    explicit QtHttpRequest(std::shared_ptr<QtHttpExchange> exchange);
    // Aborts the exchange unless its answer was handed out.
    ~QtHttpRequest() override;

    [[nodiscard]] const QByteArray& method() const override;
    [[nodiscard]] const QUrl& url() const override;
    [[nodiscard]] HttpHeaders& headers() override;
    void setBody(std::shared_ptr<HttpBodySource> body) override;
    [[nodiscard]] qint64 bytesSent() const override;
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpResponse>> send() override;
    void abort(std::exception_ptr reason) override;

private:
    std::shared_ptr<QtHttpExchange> m_exchange;
};

class QtHttpResponse final : public HttpResponse {
public:
    explicit QtHttpResponse(std::shared_ptr<QtHttpExchange> exchange);
    // Drops an unread body.
    ~QtHttpResponse() override;

    [[nodiscard]] int statusCode() const override;
    [[nodiscard]] const HttpHeaders& headers() const override;
    [[nodiscard]] std::optional<qint64> contentLength() const override;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> next(std::optional<qint64> idleTimeoutMicros) override;
    [[nodiscard]] bool isFinished() const override;
    void cancel() override;
    void abort(std::exception_ptr reason) override;

private:
    std::shared_ptr<QtHttpExchange> m_exchange;
};

// Digits only; none for anything else.
[[nodiscard]] std::optional<qint64> parseContentLength(const std::optional<QByteArray>& value);

} // namespace vesk
