#include "tests/support/fake_service.h"

#include "tests/support/fake_connection.h"
#include "tests/support/test_pki.h"
#include "tests/support/wait_until.h"

#include <QSslServer>
#include <QTcpServer>

namespace vesk::test {

FakeService::FakeService(QObject* parent) : FakeService(Options{}, parent) {}

FakeService::FakeService(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_address(m_options.address.isNull() ? testHostAddress(m_options.host) : m_options.address)
{
}

FakeService::~FakeService()
{
    // Connections first: their sockets must not call back into a half-gone service.
    qDeleteAll(liveConnections());
    m_server.reset();
}

bool FakeService::start()
{
    if (m_address.isNull()) {
        m_error = QStringLiteral("no loopback address for host ") + m_options.host;
        return false;
    }
    if (m_options.tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(testPki().serverConfiguration(m_options.host));
        connect(server.get(), &QSslServer::errorOccurred, this, [this] { ++m_tlsFailures; });
        connect(server.get(), &QSslServer::sslErrors, this, [this] { ++m_tlsFailures; });
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeService::onNewConnection);
    if (!m_server->listen(m_address, m_options.port)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 FakeService::port() const
{
    return m_server && m_server->isListening() ? m_server->serverPort() : m_options.port;
}

QUrl FakeService::url(const QString& pathAndQuery) const
{
    const QString scheme = m_options.tls ? QStringLiteral("https") : QStringLiteral("http");
    QUrl result(scheme + QStringLiteral("://") + m_options.host + pathAndQuery, QUrl::StrictMode);
    if (port() != (m_options.tls ? 443 : 80)) {
        result.setPort(port());
    }
    return result;
}

QUrl FakeService::webSocketUrl(const QString& pathAndQuery) const
{
    QUrl result = url(pathAndQuery);
    result.setScheme(m_options.tls ? QStringLiteral("wss") : QStringLiteral("ws"));
    return result;
}

void FakeService::on(const QByteArray& method, const QString& path, const ScriptedResponse& response)
{
    m_script.on(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeService::on(const QByteArray& method, const QString& path, ResponseScript::Handler handler)
{
    m_script.on(method, path, std::move(handler));
}

void FakeService::enqueue(const QByteArray& method, const QString& path, const ScriptedResponse& response)
{
    m_script.enqueue(method, path, response);
}

void FakeService::enqueue(const ScriptedResponse& response)
{
    m_script.enqueue(response);
}

void FakeService::setFallback(const ScriptedResponse& response)
{
    m_script.setFallback(response);
}

void FakeService::refuseWebSocket(const ScriptedResponse& response)
{
    m_webSocketRefusals.enqueue(response);
}

std::optional<ScriptedResponse> FakeService::takeWebSocketRefusal()
{
    if (m_webSocketRefusals.isEmpty()) {
        return std::nullopt;
    }
    return m_webSocketRefusals.dequeue();
}

QList<FakeConnection*> FakeService::liveConnections() const
{
    return findChildren<FakeConnection*>(Qt::FindDirectChildrenOnly);
}

void FakeService::releaseHeld()
{
    for (auto* connection : liveConnections()) {
        connection->releaseHeld();
    }
}

int FakeService::heldCount() const
{
    const auto live = liveConnections();
    return int(std::count_if(live.cbegin(), live.cend(), [](const FakeConnection* c) { return c->isHeld(); }));
}

QList<RecordedRequest> FakeService::requestsTo(const QString& path) const
{
    QList<RecordedRequest> found;
    for (const auto& request : m_requests) {
        if (request.path == path) {
            found.append(request);
        }
    }
    return found;
}

int FakeService::connectionsClosed() const
{
    return int(std::count_if(m_connectionRecords.cbegin(), m_connectionRecords.cend(),
                             [](const ConnectionRecord& r) { return !r.open; }));
}

void FakeService::abortConnections()
{
    for (auto* connection : liveConnections()) {
        connection->abort();
    }
}

bool FakeService::waitForRequests(int count)
{
    return waitUntil([&] { return m_requests.size() >= count; });
}

bool FakeService::waitForHeld(int count)
{
    return waitUntil([&] { return heldCount() >= count; });
}

bool FakeService::waitForConnectionsClosed(int count)
{
    return waitUntil([&] { return connectionsClosed() >= count; });
}

void FakeService::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const int id = int(m_connectionRecords.size());
        m_connectionRecords.append(ConnectionRecord{id});
        m_maxOpen = std::max(m_maxOpen, openConnections());
        new FakeConnection(id, socket, *this);
        Q_EMIT connectionOpened(id);
    }
}

void FakeService::record(RecordedRequest& request)
{
    request.index = int(m_requests.size());
    request.receivedAt = std::chrono::steady_clock::now();
    m_requests.append(request);
    if (request.connectionId >= 0 && request.connectionId < m_connectionRecords.size()) {
        ++m_connectionRecords[request.connectionId].requests;
    }
    Q_EMIT requestReceived(request.index);
}

void FakeService::handOverWebSocket(int connectionId, QTcpSocket* socket)
{
    m_connectionRecords[connectionId].webSocket = true;
    m_webSockets.accept(socket);
}

void FakeService::noteHeld()
{
    ++m_holdsReached;
    Q_EMIT responseHeld();
}

void FakeService::noteClosed(int id, bool byPeer, bool midResponse)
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

} // namespace vesk::test
