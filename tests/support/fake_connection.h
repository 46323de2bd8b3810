#pragma once

#include "tests/support/http_request_parser.h"
#include "tests/support/recorded_request.h"
#include "tests/support/scripted_response.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>

class QTcpSocket;

namespace vesk::test {

class FakeService;
class ResponsePlayer;

// One client connection of the fake service: reads requests one after the
// other (keep-alive), plays each scripted answer, or hands a WebSocket
// upgrade on with its request still unread in the socket.
class FakeConnection : public QObject {
    Q_OBJECT
public:
    FakeConnection(int id, QTcpSocket* socket, FakeService& service);
    ~FakeConnection() override;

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
    void respond(const ScriptedResponse& response, bool headRequest, bool closeRequested);
    void answerInvalid();
    void onDisconnected();

    int m_id;
    QPointer<QTcpSocket> m_socket;
    FakeService& m_service;
    State m_state = State::Head;
    QByteArray m_buffer;
    RecordedRequest m_request;
    std::optional<HttpBodyReader> m_body;
    QPointer<ResponsePlayer> m_player;
    bool m_closingOurselves = false;
};

} // namespace vesk::test
