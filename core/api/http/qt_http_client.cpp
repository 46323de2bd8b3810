#include "core/api/http/qt_http_client.h"

#include "core/api/http/http_errors.h"
#include "core/api/http/http_wire_request.h"
#include "core/api/http/qt_http_client_core.h"
#include "core/api/http/qt_http_exchange.h"
#include "core/api/http/qt_http_request.h"

#include <QAbstractSocket>

#include <algorithm>

namespace vesk {

QString hostGateKey(const QUrl& url)
{
    return url.scheme().toLower() + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() + u':'
        + QString::number(effectivePort(url));
}

QtHttpClientCore::QtHttpClientCore(const HttpClientOptions& clientOptions)
    : options(clientOptions), gate(std::max(1, clientOptions.maxConnectionsPerHost))
{
}

QtHttpClientCore::~QtHttpClientCore()
{
    abortAll(std::make_exception_ptr(HttpProtocolError(QStringLiteral("HTTP client was destroyed"))));
    dropIdle();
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

std::optional<PooledSocket> QtHttpClientCore::takeIdle(const QString& key)
{
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
        if (it->connection.key != key) {
            continue;
        }
        QAbstractSocket* socket = it->connection.socket.get();
        // Bytes on an idle connection are a close notice or junk: never reuse it.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
            continue;
        }
        QObject::disconnect(it->onClosed);
        QObject::disconnect(it->onBytes);
        PooledSocket taken = std::move(it->connection);
        m_idle.erase(it);
        return taken;
    }
    return std::nullopt;
}

void QtHttpClientCore::keepIdle(PooledSocket connection)
{
    if (closed) {
        return;
    }
    QAbstractSocket* socket = connection.socket.get();
    Idle idle{std::move(connection), TimerHandle(), {}, {}};
    // The peer ending an idle connection (or sending anything) retires it.
    idle.onClosed = QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] { forget(socket); });
    idle.onBytes = QObject::connect(socket, &QAbstractSocket::readyRead, socket, [this, socket] { forget(socket); });
    idle.expiry = timers.schedule(options.idleTimeoutMicros, [this, socket] { forget(socket); });
    m_idle.push_back(std::move(idle));
}

void QtHttpClientCore::forget(const QAbstractSocket* socket)
{
    std::erase_if(m_idle, [socket](const Idle& idle) { return idle.connection.socket.get() == socket; });
}

void QtHttpClientCore::dropIdle()
{
    m_idle.clear();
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

int QtHttpClient::idleConnectionCount() const
{
    return m_core->idleCount();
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
    if (!isHttpToken(method)) {
        throw ArgumentError(QStringLiteral("Invalid HTTP method"));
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
    m_core->dropIdle();
}

} // namespace vesk
