#include "core/api/http/http_overrides.h"

#include "core/api/http/qt_http_client.h"

namespace vesk {

namespace {

// Set from the entry points (and tests) on the event loop's thread only.
std::shared_ptr<HttpOverrides>& currentSlot()
{
    static std::shared_ptr<HttpOverrides> slot;
    return slot;
}

} // namespace

HttpOverrides::~HttpOverrides() = default;

std::shared_ptr<HttpClient> HttpOverrides::createClient(const HttpClientOptions& options)
{
    return std::make_shared<QtHttpClient>(options);
}

QNetworkProxy HttpOverrides::proxyFor(const QUrl&) const
{
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

std::shared_ptr<HttpOverrides> HttpOverrides::current()
{
    return currentSlot();
}

void HttpOverrides::setCurrent(std::shared_ptr<HttpOverrides> overrides)
{
    currentSlot() = std::move(overrides);
}

std::shared_ptr<HttpClient> createHttpClient(const HttpClientOptions& options)
{
    if (const auto overrides = HttpOverrides::current()) {
        return overrides->createClient(options);
    }
    return std::make_shared<QtHttpClient>(options);
}

QNetworkProxy proxyForConnection(const QUrl& url)
{
    if (const auto overrides = HttpOverrides::current()) {
        return overrides->proxyFor(url);
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

} // namespace vesk
