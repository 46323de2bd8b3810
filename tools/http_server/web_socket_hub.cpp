#include "tools/http_server/web_socket_hub.h"

#include <QTcpSocket>

namespace vesk::server {

WebSocketHub::WebSocketHub(const QString& serverName, QObject* parent)
    : QObject(parent), m_server(serverName, QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &WebSocketHub::onNewConnection);
}

WebSocketHub::~WebSocketHub()
{
    for (const auto& socket : std::as_const(m_sockets)) {
        if (socket) {
            socket->disconnect(this);
        }
    }
    qDeleteAll(m_sockets);
}

void WebSocketHub::accept(QTcpSocket* socket)
{
    // The server owns the socket until the handshake makes a QWebSocket of it.
    socket->setParent(&m_server);
    m_server.handleConnection(socket);
}

void WebSocketHub::onNewConnection()
{
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        const int index = int(m_sockets.size());
        m_sockets.append(socket);
        auto record = [this, index, socket](const QByteArray& data, bool binary) {
            m_messages.append({index, data, binary});
            if (m_handler) {
                m_handler(*socket, m_messages.last());
            }
            Q_EMIT messageReceived(index);
        };
        connect(socket, &QWebSocket::textMessageReceived, this,
                [record](const QString& text) { record(text.toUtf8(), false); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [record](const QByteArray& data) { record(data, true); });
        connect(socket, &QWebSocket::disconnected, this, [this] { ++m_closed; });
        for (const auto& text : std::as_const(m_greeting)) {
            socket->sendTextMessage(text);
        }
        Q_EMIT connected(index);
    }
}

QWebSocket* WebSocketHub::socket(int index) const
{
    return index >= 0 && index < m_sockets.size() ? m_sockets[index].data() : nullptr;
}

void WebSocketHub::sendText(int index, const QString& text)
{
    if (auto* target = socket(index)) {
        target->sendTextMessage(text);
    }
}

void WebSocketHub::sendBinary(int index, const QByteArray& data)
{
    if (auto* target = socket(index)) {
        target->sendBinaryMessage(data);
    }
}

void WebSocketHub::sendTextToAll(const QString& text)
{
    for (int i = 0; i < count(); ++i) {
        sendText(i, text);
    }
}

void WebSocketHub::close(int index, QWebSocketProtocol::CloseCode code, const QString& reason)
{
    if (auto* target = socket(index)) {
        target->close(code, reason);
    }
}

void WebSocketHub::abort(int index)
{
    if (auto* target = socket(index)) {
        target->abort();
    }
}

} // namespace vesk::server
