#include "tests/support/fake_service.h"

#include "tests/support/test_pki.h"
#include "tests/support/wait_until.h"
#include "tools/http_server/http_server.h"

namespace vesk::test {

FakeService::FakeService(QObject* parent) : FakeService(Options{}, parent) {}

FakeService::FakeService(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_address(m_options.address.isNull() ? testHostAddress(m_options.host) : m_options.address)
{
}

// The server first: its connections must not call back into a half-gone service.
FakeService::~FakeService()
{
    m_server.reset();
}

bool FakeService::start()
{
    if (m_address.isNull()) {
        m_error = QStringLiteral("no loopback address for host ") + m_options.host;
        return false;
    }
    server::HttpServer::Options options;
    options.address = m_address;
    options.port = m_options.port;
    if (m_options.tls) {
        options.tls = testPki().serverConfiguration(m_options.host);
    }
    m_server = std::make_unique<server::HttpServer>(
        std::move(options), [this](const RecordedRequest& request) { return m_script.responseFor(request); });
    m_server->setWebSocketHub(&m_webSockets);
    m_server->setUpgradeRefusal([this](const RecordedRequest&) -> std::optional<ScriptedResponse> {
        if (m_webSocketRefusals.isEmpty()) {
            return std::nullopt;
        }
        return m_webSocketRefusals.dequeue();
    });
    m_server->setRequestObserver([this](const RecordedRequest& request) { m_requests.append(request); });
    connect(m_server.get(), &server::HttpServer::requestReceived, this, &FakeService::requestReceived);
    connect(m_server.get(), &server::HttpServer::connectionOpened, this, &FakeService::connectionOpened);
    connect(m_server.get(), &server::HttpServer::connectionClosed, this, &FakeService::connectionClosed);
    connect(m_server.get(), &server::HttpServer::responseHeld, this, &FakeService::responseHeld);
    if (!m_server->start()) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 FakeService::port() const
{
    return m_server ? m_server->port() : m_options.port;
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

void FakeService::releaseHeld()
{
    if (m_server) {
        m_server->releaseHeld();
    }
}

int FakeService::heldCount() const
{
    return m_server ? m_server->heldCount() : 0;
}

int FakeService::holdsReached() const
{
    return m_server ? m_server->holdsReached() : 0;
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

const QList<ConnectionRecord>& FakeService::connections() const
{
    static const QList<ConnectionRecord> none;
    return m_server ? m_server->connections() : none;
}

int FakeService::connectionsOpened() const
{
    return m_server ? m_server->connectionsOpened() : 0;
}

int FakeService::connectionsClosed() const
{
    return m_server ? m_server->connectionsClosed() : 0;
}

int FakeService::maxOpenConnections() const
{
    return m_server ? m_server->maxOpenConnections() : 0;
}

int FakeService::tlsFailures() const
{
    return m_server ? m_server->tlsFailures() : 0;
}

void FakeService::abortConnections()
{
    if (m_server) {
        m_server->abortConnections();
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

} // namespace vesk::test
