#pragma once

#include "tools/http_server/http_request_parser.h"
#include "tools/http_server/http_request.h"
#include "tools/http_server/http_response.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>

class QTcpSocket;

namespace vesk::server {

class HttpServer;
class ResponsePlayer;

// One client connection of the server: reads requests one after the
// other (keep-alive), plays each scripted answer, or hands a WebSocket
// upgrade on with its request still unread in the socket.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(int id, QTcpSocket* socket, HttpServer& server);
    ~HttpConnection() override;

    [[nodiscard]] int id() const { return m_id; }
    bool releaseHeld();
    [[nodiscard]] bool isHeld() const;
    [[nodiscard]] bool isResponding() const { return m_state == State::Responding; }
    // Ends the connection from the server side without a TLS goodbye.
    void abort();

private:
    enum class State { Head, Body, Responding, HandedOver, Closed };

    void process();
    void readHead();
    void readBody();
    void respond(const Response& response, bool headRequest, bool closeRequested);
    void answerInvalid(bool tooLarge);
    void onDisconnected();

    int m_id;
    QPointer<QTcpSocket> m_socket;
    HttpServer& m_server;
    State m_state = State::Head;
    QByteArray m_buffer;
    Request m_request;
    std::optional<HttpBodyReader> m_body;
    QPointer<ResponsePlayer> m_player;
    bool m_closingOurselves = false;
};

} // namespace vesk::server
