#include "tests/core/api/raw_http_peer.h"

#include "tests/support/test_hosts.h"
#include "tests/support/test_pki.h"

#include <QSslServer>
#include <QSslSocket>

namespace vesk::test {

QList<QByteArray> RawRequest::names() const
{
    QList<QByteArray> out;
    for (const QByteArray& line : fieldLines) {
        out.append(line.left(line.indexOf(':')).toLower());
    }
    return out;
}

QByteArray RawRequest::value(const QByteArray& name) const
{
    for (const QByteArray& line : fieldLines) {
        const qsizetype colon = line.indexOf(':');
        if (line.left(colon).compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

RawHttpPeer::RawHttpPeer(QString tlsHost, QObject* parent) : RawHttpPeer(tlsHost, tlsHost, parent) {}

RawHttpPeer::RawHttpPeer(QString tlsHost, const QString& certificateHost, QObject* parent)
    : QObject(parent), m_tlsHost(std::move(tlsHost))
{
    if (m_tlsHost.isEmpty()) {
        m_server = std::make_unique<QTcpServer>();
    } else {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(testPki().serverConfiguration(certificateHost));
        m_server = std::move(server);
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &RawHttpPeer::accept);
}

RawHttpPeer::~RawHttpPeer()
{
    for (Connection* connection : m_connections) {
        if (connection->socket) {
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
        delete connection;
    }
}

bool RawHttpPeer::start(QString* error)
{
    const bool tls = !m_tlsHost.isEmpty();
    const QHostAddress address = tls ? testHostAddress(m_tlsHost) : QHostAddress(QHostAddress::LocalHost);
    if (!m_server->listen(address, tls ? kServicePort : 0)) {
        if (error) {
            *error = m_server->errorString();
        }
        return false;
    }
    return true;
}

void RawHttpPeer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto* connection = new Connection{++m_accepted, socket, {}};
        m_connections.append(connection);
        if (m_stalled) {
            socket->setReadBufferSize(16 * 1024);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
        // Bytes may have come with the handshake, before anyone listened.
        readFrom(connection);
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            if (connection->socket && connection->socket->property("closedHere").isNull()) {
                ++m_closedByClient;
            }
        });
    }
}

void RawHttpPeer::readFrom(Connection* connection)
{
    QTcpSocket* socket = connection->socket;
    if (!socket) {
        return;
    }
    connection->input += socket->readAll();
    for (;;) {
        const qsizetype end = connection->input.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        RawRequest request;
        request.connection = connection->id;
        request.head = connection->input.left(end + 2);
        QList<QByteArray> lines = request.head.split('\n');
        for (QByteArray& line : lines) {
            line.chop(line.endsWith('\r') ? 1 : 0);
        }
        lines.removeAll(QByteArray());
        request.requestLine = lines.value(0);
        request.fieldLines = lines.mid(1);
        const qsizetype length = request.value("content-length").toLongLong();
        if (connection->input.size() < end + 4 + length) {
            return;
        }
        request.body = connection->input.mid(end + 4, length);
        connection->input.remove(0, end + 4 + length);
        m_requests.append(request);
        const RawAnswer answer = m_script ? m_script(request) : RawAnswer{"HTTP/1.1 204 No Content\r\n\r\n"};
        socket->write(answer.bytes);
        if (answer.after == RawAnswer::After::Close) {
            socket->setProperty("closedHere", true);
            socket->disconnectFromHost();
            return;
        }
        if (answer.after == RawAnswer::After::Reset) {
            socket->setProperty("closedHere", true);
            socket->flush();
            socket->abort();
            return;
        }
    }
}

} // namespace vesk::test
