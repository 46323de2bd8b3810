#include "tools/http_server/http_connection.h"

#include "tools/http_server/http_server.h"
#include "tools/http_server/response_player.h"

#include <QTcpSocket>

namespace vesk::server {

HttpConnection::HttpConnection(int id, QTcpSocket* socket, HttpServer& server)
    : QObject(&server), m_id(id), m_socket(socket), m_server(server)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    // Data may have arrived with the handshake, before these connections.
    QMetaObject::invokeMethod(this, &HttpConnection::process, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection()
{
    if (m_socket) {
        m_socket->disconnect(this);
    }
}

bool HttpConnection::releaseHeld()
{
    return m_player && m_player->release();
}

bool HttpConnection::isHeld() const
{
    return m_player && m_player->isHeld();
}

void HttpConnection::abort()
{
    if (m_socket && m_state != State::Closed) {
        m_closingOurselves = true;
        m_socket->abort();
    }
}

void HttpConnection::process()
{
    while (m_socket && (m_state == State::Head || m_state == State::Body)) {
        const State before = m_state;
        const qsizetype buffered = m_buffer.size();
        const qint64 available = m_socket->bytesAvailable();
        if (m_state == State::Head) {
            readHead();
        } else {
            readBody();
        }
        if (m_state == before && m_buffer.size() == buffered && m_socket && m_socket->bytesAvailable() == available) {
            return; // needs more bytes
        }
    }
}

void HttpConnection::readHead()
{
    if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0) {
        return;
    }
    // Peek, so an upgrade request stays unread for the WebSocket server.
    const QByteArray data = m_buffer + m_socket->peek(m_socket->bytesAvailable());
    Request request;
    qsizetype headLength = 0;
    const ParseResult result = parseRequestHead(data, request, headLength);
    if (result == ParseResult::Incomplete) {
        return;
    }
    if (result == ParseResult::Invalid) {
        answerInvalid(false);
        return;
    }
    request.connectionId = m_id;
    if (request.webSocketUpgrade && m_buffer.isEmpty()) {
        std::optional<Response> refusal = m_server.upgradeRefusal(request);
        if (!refusal && !m_server.canUpgrade()) {
            refusal = Response::text(404, "no WebSocket here\n");
        }
        if (refusal) {
            m_buffer = m_socket->readAll().mid(headLength);
            m_server.record(request);
            respond(*refusal, false, true);
            return;
        }
        m_server.record(request);
        m_state = State::HandedOver;
        disconnect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
        m_server.handOverWebSocket(m_id, m_socket);
        return;
    }
    m_buffer = (m_buffer + m_socket->readAll()).mid(headLength);
    m_request = request;
    m_body.emplace(m_request, m_server.options().maxBodyBytes);
    m_state = State::Body;
}

void HttpConnection::readBody()
{
    m_buffer += m_socket->readAll();
    const ParseResult result = m_body->consume(m_buffer, m_request.body);
    if (result == ParseResult::Incomplete) {
        return;
    }
    if (result == ParseResult::Invalid) {
        answerInvalid(m_body->tooLarge());
        return;
    }
    m_server.record(m_request);
    const bool closeRequested = m_request.headers.hasToken("Connection", "close")
        || (m_request.version == "HTTP/1.0" && !m_request.headers.hasToken("Connection", "keep-alive"));
    respond(m_server.responseFor(m_request), m_request.method == "HEAD", closeRequested);
}

void HttpConnection::respond(const Response& response, bool headRequest, bool closeRequested)
{
    m_state = State::Responding;
    auto* player = new ResponsePlayer(m_socket, response, headRequest, closeRequested, this);
    m_player = player;
    connect(player, &ResponsePlayer::held, &m_server, &HttpServer::noteHeld);
    connect(player, &ResponsePlayer::cut, this, [this] { m_closingOurselves = true; });
    connect(player, &ResponsePlayer::finished, this, [this, player](bool keepAlive) {
        player->deleteLater();
        if (m_state != State::Responding) {
            return;
        }
        if (keepAlive) {
            m_state = State::Head;
            QMetaObject::invokeMethod(this, &HttpConnection::process, Qt::QueuedConnection);
        } else {
            m_closingOurselves = true;
        }
    });
    player->start();
}

void HttpConnection::answerInvalid(bool tooLarge)
{
    m_buffer.clear();
    respond(tooLarge ? m_server.options().tooLarge : m_server.options().badRequest, false, true);
}

void HttpConnection::onDisconnected()
{
    const bool midResponse = m_state == State::Responding && !m_closingOurselves;
    const bool byPeer = !m_closingOurselves;
    m_state = State::Closed;
    if (m_player) {
        m_player->deleteLater();
    }
    if (m_socket && m_socket->parent() == this) {
        m_socket->deleteLater();
    }
    m_server.noteClosed(m_id, byPeer, midResponse);
}

} // namespace vesk::server
