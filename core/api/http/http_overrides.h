#pragma once

#include <QNetworkProxy>
#include <QUrl>

#include <memory>

namespace vesk {

class HttpClient;
struct HttpClientOptions;

// The one process-wide hook through which every HTTP client is created and
// every new connection's proxy is chosen. The system-proxy bridge installs
// its own; without one, clients are plain and connect directly.
class HttpOverrides {
public:
    virtual ~HttpOverrides();

    // A new client; the default is the Qt client, asking proxyFor() per connection.
    [[nodiscard]] virtual std::shared_ptr<HttpClient> createClient(const HttpClientOptions& options);
    // The proxy for a new connection to `url`; NoProxy by default.
    [[nodiscard]] virtual QNetworkProxy proxyFor(const QUrl& url) const;

    [[nodiscard]] static std::shared_ptr<HttpOverrides> current();
    static void setCurrent(std::shared_ptr<HttpOverrides> overrides);
};

// A client through the current overrides, else a plain one.
[[nodiscard]] std::shared_ptr<HttpClient> createHttpClient(const HttpClientOptions& options);
// The proxy the current overrides choose for `url`; NoProxy without overrides.
[[nodiscard]] QNetworkProxy proxyForConnection(const QUrl& url);

} // namespace vesk
