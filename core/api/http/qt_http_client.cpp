#include "core/api/http/qt_http_client.h"

#include "core/api/http/http_errors.h"
#include "core/api/http/http_overrides.h"
#include "core/api/http/qt_http_client_core.h"
#include "core/api/http/qt_http_exchange.h"
#include "core/api/http/qt_http_request.h"

#include <QNetworkProxyFactory>

#include <algorithm>

namespace vesk {

namespace {

// Asks the process-wide overrides for every new connection's proxy.
class OverridesProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return {proxyForConnection(query.url())};
    }
};

int effectiveLimit(int requested)
{
    return std::clamp(requested, 1, QtHttpClient::kQtConnectionsPerHost);
}

} // namespace

QString hostGateKey(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == u"http" || scheme == u"ws" ? 80 : 443);
    return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() + u':' + QString::number(port);
}

QtHttpClientCore::QtHttpClientCore(const HttpClientOptions& clientOptions)
    : options(clientOptions), manager(std::make_unique<QNetworkAccessManager>()),
      gate(effectiveLimit(clientOptions.maxConnectionsPerHost))
{
    manager->setProxyFactory(new OverridesProxyFactory);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setStrictTransportSecurityEnabled(false);
    manager->setAutoDeleteReplies(false);
}

QtHttpClientCore::~QtHttpClientCore()
{
    abortAll(std::make_exception_ptr(HttpProtocolError(QStringLiteral("HTTP client was destroyed"))));
}

void QtHttpClientCore::track(const std::shared_ptr<QtHttpExchange>& exchange)
{
    std::erase_if(m_exchanges, [](const std::weak_ptr<QtHttpExchange>& weak) {
        const auto live = weak.lock();
        return !live || live->isDone();
    });
    m_exchanges.push_back(exchange);
}

void QtHttpClientCore::abortAll(std::exception_ptr reason)
{
    auto snapshot = std::move(m_exchanges);
    m_exchanges.clear();
    for (const auto& weak : snapshot) {
        if (const auto live = weak.lock()) {
            live->abort(reason);
        }
    }
}

void QtHttpClientCore::dropIdleConnectionsWhenQuiet()
{
    const bool busy = std::any_of(m_exchanges.cbegin(), m_exchanges.cend(), [](const auto& weak) {
        const auto live = weak.lock();
        return live && !live->isDone();
    });
    if (!busy) {
        // Stops the manager's HTTP thread, which closes its pooled sockets.
        manager->clearConnectionCache();
    }
}

QtHttpClient::QtHttpClient(const HttpClientOptions& options) : m_core(std::make_shared<QtHttpClientCore>(options)) {}

QtHttpClient::~QtHttpClient() = default;

const HttpClientOptions& QtHttpClient::options() const
{
    return m_core->options;
}

bool QtHttpClient::isClosed() const
{
    return m_core->closed;
}

QCoro::Task<std::shared_ptr<HttpRequest>> QtHttpClient::open(QByteArray method, QUrl url)
{
    std::shared_ptr<QtHttpClientCore> core = m_core;
    if (core->closed) {
        throw HttpProtocolError(QStringLiteral("HTTP client is closed"));
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        throw ArgumentError(QStringLiteral("Unsupported request URL"));
    }
    std::weak_ptr<QtHttpClientCore> weak = core;
    std::shared_ptr<HostGate::Slot> slot = co_await core->gate.acquire(hostGateKey(url));
    core = weak.lock();
    if (!core || core->closed) {
        throw HttpProtocolError(QStringLiteral("HTTP client is closed"));
    }
    auto exchange = std::make_shared<QtHttpExchange>(weak, std::move(method), std::move(url), std::move(slot));
    core->track(exchange);
    co_return std::make_shared<QtHttpRequest>(std::move(exchange));
}

void QtHttpClient::close(bool force)
{
    if (!m_core->closed) {
        m_core->closed = true;
        m_core->gate.fail(std::make_exception_ptr(HttpProtocolError(QStringLiteral("HTTP client is closed"))));
    }
    if (force) {
        m_core->abortAll(std::make_exception_ptr(
            HttpProtocolError(QStringLiteral("Connection closed by the client"))));
    }
    m_core->dropIdleConnectionsWhenQuiet();
}

} // namespace vesk
