#include "tests/support/fake_connection.h"

#include "tests/support/fake_service.h"
#include "tests/support/response_player.h"

#include <QTcpSocket>

namespace vesk::test {

FakeConnection::FakeConnection(int id, QTcpSocket* socket, FakeService& service)
    : QObject(&service), m_id(id), m_socket(socket), m_service(service)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &FakeConnection::process);
    connect(socket, &QTcpSocket::disconnected, this, &FakeConnection::onDisconnected);
    // Data may have arrived with the handshake, before these connections.
    QMetaObject::invokeMethod(this, &FakeConnection::process, Qt::QueuedConnection);
}

FakeConnection::~FakeConnection()
{
    if (m_socket) {
        m_socket->disconnect(this);
    }
}

bool FakeConnection::releaseHeld()
{
    return m_player && m_player->release();
}

bool FakeConnection::isHeld() const
{
    return m_player && m_player->isHeld();
}

void FakeConnection::abort()
{
    if (m_socket && m_state != State::Closed) {
        m_closingOurselves = true;
        m_socket->abort();
    }
}

void FakeConnection::process()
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

void FakeConnection::readHead()
{
    if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0) {
        return;
    }
    // Peek, so an upgrade request stays unread for the WebSocket server.
    const QByteArray data = m_buffer + m_socket->peek(m_socket->bytesAvailable());
    RecordedRequest request;
    qsizetype headLength = 0;
    const ParseResult result = parseRequestHead(data, request, headLength);
    if (result == ParseResult::Incomplete) {
        return;
    }
    if (result == ParseResult::Invalid) {
        answerInvalid();
        return;
    }
    request.connectionId = m_id;
    if (request.webSocketUpgrade && m_buffer.isEmpty()) {
        if (const auto refusal = m_service.takeWebSocketRefusal()) {
            m_buffer = m_socket->readAll().mid(headLength);
            m_service.record(request);
            respond(*refusal, false, true);
            return;
        }
        m_service.record(request);
        m_state = State::HandedOver;
        disconnect(m_socket, &QTcpSocket::readyRead, this, &FakeConnection::process);
        m_service.handOverWebSocket(m_id, m_socket);
        return;
    }
    m_buffer = (m_buffer + m_socket->readAll()).mid(headLength);
    m_request = request;
    m_body.emplace(m_request);
    m_state = State::Body;
}

void FakeConnection::readBody()
{
    m_buffer += m_socket->readAll();
    const ParseResult result = m_body->consume(m_buffer, m_request.body);
    if (result == ParseResult::Incomplete) {
        return;
    }
    if (result == ParseResult::Invalid) {
        answerInvalid();
        return;
    }
    m_service.record(m_request);
    const bool closeRequested = m_request.headers.hasToken("Connection", "close")
        || (m_request.version == "HTTP/1.0" && !m_request.headers.hasToken("Connection", "keep-alive"));
    respond(m_service.responseFor(m_request), m_request.method == "HEAD", closeRequested);
}

void FakeConnection::respond(const ScriptedResponse& response, bool headRequest, bool closeRequested)
{
    m_state = State::Responding;
    auto* player = new ResponsePlayer(m_socket, response, headRequest, closeRequested, this);
    m_player = player;
    connect(player, &ResponsePlayer::held, &m_service, &FakeService::noteHeld);
    connect(player, &ResponsePlayer::cut, this, [this] { m_closingOurselves = true; });
    connect(player, &ResponsePlayer::finished, this, [this, player](bool keepAlive) {
        player->deleteLater();
        if (m_state != State::Responding) {
            return;
        }
        if (keepAlive) {
            m_state = State::Head;
            QMetaObject::invokeMethod(this, &FakeConnection::process, Qt::QueuedConnection);
        } else {
            m_closingOurselves = true;
        }
    });
    player->start();
}

void FakeConnection::answerInvalid()
{
    m_buffer.clear();
    respond(ScriptedResponse::text(400, "bad request\n"), false, true);
}

void FakeConnection::onDisconnected()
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
    m_service.noteClosed(m_id, byPeer, midResponse);
}

} // namespace vesk::test
