#pragma once

#include "core/api/http/http_client.h"

#include <memory>

namespace vesk {

class QtHttpClientCore;

// HttpClient over QNetworkAccessManager: HTTP/1.1 only, redirects by hand,
// "Accept-Encoding: identity", cookies neither stored nor sent, bodies
// streamed unbuffered with an exact Content-Length, per-host gate, connect
// and idle time-outs, proxy chosen through HttpOverrides per connection.
class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(const HttpClientOptions& options);
    ~QtHttpClient() override;

    [[nodiscard]] const HttpClientOptions& options() const override;
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpRequest>> open(QByteArray method, QUrl url) override;
    void close(bool force) override;
    [[nodiscard]] bool isClosed() const override;

    // Qt 6.4's fixed number of HTTP/1.1 connections per host.
    static constexpr int kQtConnectionsPerHost = 6;

private:
    std::shared_ptr<QtHttpClientCore> m_core;
};

} // namespace vesk
