#include "tools/http_server/http_server.h"

#include "tools/http_server/http_connection.h"
#include "tools/http_server/web_socket_hub.h"

#include <QSslServer>
#include <QTcpServer>

namespace vesk::server {

HttpServer::HttpServer(Options options, Responder responder, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_responder(std::move(responder))
{
}

HttpServer::~HttpServer()
{
    // Connections first: their sockets must not call back into a half-gone server.
    qDeleteAll(liveConnections());
    m_server.reset();
}

bool HttpServer::start()
{
    if (m_options.address.isNull()) {
        m_error = QStringLiteral("no address to listen on");
        return false;
    }
    if (m_options.tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*m_options.tls);
        connect(server.get(), &QSslServer::errorOccurred, this, [this] { ++m_tlsFailures; });
        connect(server.get(), &QSslServer::sslErrors, this, [this] { ++m_tlsFailures; });
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpServer::onNewConnection);
    if (!m_server->listen(m_options.address, m_options.port)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 HttpServer::port() const
{
    return m_server && m_server->isListening() ? m_server->serverPort() : m_options.port;
}

std::optional<Response> HttpServer::upgradeRefusal(const Request& request)
{
    if (m_upgradeRefusal) {
        return m_upgradeRefusal(request);
    }
    return std::nullopt;
}

QList<HttpConnection*> HttpServer::liveConnections() const
{
    return findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly);
}

void HttpServer::releaseHeld()
{
    for (auto* connection : liveConnections()) {
        connection->releaseHeld();
    }
}

int HttpServer::heldCount() const
{
    const auto live = liveConnections();
    return int(std::count_if(live.cbegin(), live.cend(), [](const HttpConnection* c) { return c->isHeld(); }));
}

int HttpServer::connectionsClosed() const
{
    return int(std::count_if(m_connectionRecords.cbegin(), m_connectionRecords.cend(),
                             [](const ConnectionRecord& r) { return !r.open; }));
}

void HttpServer::abortConnections()
{
    for (auto* connection : liveConnections()) {
        connection->abort();
    }
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const int id = int(m_connectionRecords.size());
        m_connectionRecords.append(ConnectionRecord{id});
        m_maxOpen = std::max(m_maxOpen, openConnections());
        new HttpConnection(id, socket, *this);
        Q_EMIT connectionOpened(id);
    }
}

void HttpServer::record(Request& request)
{
    request.index = m_requestCount++;
    request.receivedAt = std::chrono::steady_clock::now();
    if (request.connectionId >= 0 && request.connectionId < m_connectionRecords.size()) {
        ++m_connectionRecords[request.connectionId].requests;
    }
    if (m_observer) {
        m_observer(request);
    }
    Q_EMIT requestReceived(request.index);
}

void HttpServer::handOverWebSocket(int connectionId, QTcpSocket* socket)
{
    m_connectionRecords[connectionId].webSocket = true;
    m_hub->accept(socket);
}

void HttpServer::noteHeld()
{
    ++m_holdsReached;
    Q_EMIT responseHeld();
}

void HttpServer::noteClosed(int id, bool byPeer, bool midResponse)
{
    auto& record = m_connectionRecords[id];
    if (!record.open) {
        return;
    }
    record.open = false;
    record.closedByPeer = byPeer;
    record.closedMidResponse = midResponse;
    Q_EMIT connectionClosed(id);
}

} // namespace vesk::server
