#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

class QTcpSocket;

namespace vesk::server {

// One message a client sent to the server over a WebSocket.
struct WebSocketMessage {
    int socket = -1; // index in WebSocketHub order
    QByteArray data{};
    bool binary = false;
};

// The WebSocket side of the server: upgrades arrive here after TLS (the
// socket is already encrypted, so the server runs in NonSecureMode).
class WebSocketHub : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QWebSocket&, const WebSocketMessage&)>;

    explicit WebSocketHub(const QString& serverName = QStringLiteral("vesk"), QObject* parent = nullptr);
    ~WebSocketHub() override;

    void accept(QTcpSocket* socket);

    // Texts sent to every new socket right after the upgrade.
    void setGreeting(const QList<QString>& texts) { m_greeting = texts; }
    // Called for every message received (after it is recorded).
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    [[nodiscard]] int count() const { return int(m_sockets.size()); }
    // Null once the socket is gone.
    [[nodiscard]] QWebSocket* socket(int index) const;
    [[nodiscard]] const QList<WebSocketMessage>& messages() const { return m_messages; }
    [[nodiscard]] int closedCount() const { return m_closed; }

    void sendText(int index, const QString& text);
    void sendBinary(int index, const QByteArray& data);
    void sendTextToAll(const QString& text);
    void close(int index, QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal,
               const QString& reason = {});
    // Drops the TCP connection under the socket, without a close frame.
    void abort(int index);

Q_SIGNALS:
    void connected(int index);
    void messageReceived(int index);

private:
    void onNewConnection();

    QWebSocketServer m_server;
    QList<QPointer<QWebSocket>> m_sockets;
    QList<WebSocketMessage> m_messages;
    QList<QString> m_greeting;
    Handler m_handler;
    int m_closed = 0;
};

} // namespace vesk::server
