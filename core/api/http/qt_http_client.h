#pragma once

#include "core/api/http/http_client.h"

#include <memory>

namespace vesk {

class QtHttpClientCore;

// HttpClient over Qt's TCP and TLS sockets, with an HTTP/1.1 exchange of
// our own: exactly the caller's header fields plus Host and the body's
// Content-Length go out, redirects are never followed, cookies neither
// stored nor sent, bodies streamed both ways without buffering them whole,
// per-host gate, connect and idle time-outs, kept-alive connections reused
// for the idle time-out, proxy chosen through HttpOverrides per connection.
class QtHttpClient final : public HttpClient {
public:
    explicit QtHttpClient(const HttpClientOptions& options);
    ~QtHttpClient() override;

    [[nodiscard]] const HttpClientOptions& options() const override;
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpRequest>> open(QByteArray method, QUrl url) override;
    void close(bool force) override;
    [[nodiscard]] bool isClosed() const override;

    // Idle connections kept for reuse (for tests and diagnostics).
    [[nodiscard]] int idleConnectionCount() const;

private:
    std::shared_ptr<QtHttpClientCore> m_core;
};

} // namespace vesk
