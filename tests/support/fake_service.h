#pragma once

#include "tests/support/fake_web_socket_hub.h"
#include "tests/support/recorded_request.h"
#include "tests/support/response_script.h"
#include "tests/support/scripted_response.h"
#include "tests/support/test_hosts.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QUrl>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace vesk::test {

class FakeConnection;

// What the fake service saw of one client connection.
struct ConnectionRecord {
    int id = -1;
    bool open = true;
    bool closedByPeer = false;      // the client closed or dropped it
    bool closedMidResponse = false; // the client went while an answer was still going out
    bool webSocket = false;         // handed on to the WebSocket hub
    int requests = 0;
};

// Our small HTTP/1.1 server for tests, on a test host's loopback address
// (port 443 by default) with TLS from the test CA. Every answer is scripted
// (see ResponseScript and ScriptedResponse); every request and connection is
// recorded. WebSocket upgrades on any path go to webSockets().
class FakeService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString host = QStringLiteral("api.vesk.test");
        quint16 port = kServicePort; // 0: any free port
        bool tls = true;
        QHostAddress address{};      // null: the host's test address
    };

    explicit FakeService(QObject* parent = nullptr);
    explicit FakeService(Options options, QObject* parent = nullptr);
    ~FakeService() override;

    // Listens; false (with errorString()) when it cannot.
    bool start();
    [[nodiscard]] QString errorString() const { return m_error; }
    [[nodiscard]] QString host() const { return m_options.host; }
    [[nodiscard]] QHostAddress address() const { return m_address; }
    [[nodiscard]] quint16 port() const;
    // https://host/path (the port only when it is not 443; http without TLS).
    [[nodiscard]] QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;
    [[nodiscard]] QUrl webSocketUrl(const QString& pathAndQuery = QStringLiteral("/ws/events/")) const;

    // Scripting (see ResponseScript for the order).
    void on(const QByteArray& method, const QString& path, const ScriptedResponse& response);
    void on(const QByteArray& method, const QString& path, ResponseScript::Handler handler);
    void enqueue(const QByteArray& method, const QString& path, const ScriptedResponse& response);
    void enqueue(const ScriptedResponse& response);
    void setFallback(const ScriptedResponse& response);
    // The next WebSocket upgrade is answered with this instead.
    void refuseWebSocket(const ScriptedResponse& response);

    // Every held answer continues.
    void releaseHeld();
    [[nodiscard]] int heldCount() const;
    // Answers that went into a hold so far (released or not).
    [[nodiscard]] int holdsReached() const { return m_holdsReached; }

    [[nodiscard]] const QList<RecordedRequest>& requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString& path) const;
    [[nodiscard]] const QList<ConnectionRecord>& connections() const { return m_connectionRecords; }
    [[nodiscard]] int connectionsOpened() const { return int(m_connectionRecords.size()); }
    [[nodiscard]] int connectionsClosed() const;
    [[nodiscard]] int openConnections() const { return connectionsOpened() - connectionsClosed(); }
    [[nodiscard]] int maxOpenConnections() const { return m_maxOpen; }
    [[nodiscard]] int tlsFailures() const { return m_tlsFailures; }
    // Drops every open connection from the server side.
    void abortConnections();

    bool waitForRequests(int count);
    bool waitForHeld(int count);
    bool waitForConnectionsClosed(int count);

    [[nodiscard]] FakeWebSocketHub& webSockets() { return m_webSockets; }

Q_SIGNALS:
    void requestReceived(int index);
    void connectionOpened(int id);
    void connectionClosed(int id);
    void responseHeld();

private:
    friend class FakeConnection;
    void onNewConnection();
    void record(RecordedRequest& request);
    [[nodiscard]] ScriptedResponse responseFor(const RecordedRequest& request) { return m_script.responseFor(request); }
    [[nodiscard]] std::optional<ScriptedResponse> takeWebSocketRefusal();
    void handOverWebSocket(int connectionId, QTcpSocket* socket);
    void noteHeld();
    void noteClosed(int id, bool byPeer, bool midResponse);
    [[nodiscard]] QList<FakeConnection*> liveConnections() const;

    Options m_options;
    QHostAddress m_address;
    std::unique_ptr<QTcpServer> m_server;
    QString m_error;
    ResponseScript m_script;
    QQueue<ScriptedResponse> m_webSocketRefusals;
    QList<RecordedRequest> m_requests;
    QList<ConnectionRecord> m_connectionRecords;
    int m_maxOpen = 0;
    int m_tlsFailures = 0;
    int m_holdsReached = 0;
    FakeWebSocketHub m_webSockets;
};

} // namespace vesk::test
