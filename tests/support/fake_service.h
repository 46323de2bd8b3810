#pragma once

#include "tests/support/fake_web_socket_hub.h"
#include "tests/support/recorded_request.h"
#include "tests/support/response_script.h"
#include "tests/support/scripted_response.h"
#include "tests/support/test_hosts.h"
#include "tools/http_server/http_server.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QUrl>

#include <memory>

namespace vesk::test {

using server::ConnectionRecord;

// Our small HTTP/1.1 server (tools/http_server) for tests, on a test host's
// loopback address (port 443 by default) with TLS from the test CA. Every
// answer is scripted (see ResponseScript and ScriptedResponse); every request
// and connection is recorded. WebSocket upgrades on any path go to
// webSockets().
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
    [[nodiscard]] int holdsReached() const;

    [[nodiscard]] const QList<RecordedRequest>& requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString& path) const;
    [[nodiscard]] const QList<ConnectionRecord>& connections() const;
    [[nodiscard]] int connectionsOpened() const;
    [[nodiscard]] int connectionsClosed() const;
    [[nodiscard]] int openConnections() const { return connectionsOpened() - connectionsClosed(); }
    [[nodiscard]] int maxOpenConnections() const;
    [[nodiscard]] int tlsFailures() const;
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
    Options m_options;
    QHostAddress m_address;
    ResponseScript m_script;
    QQueue<ScriptedResponse> m_webSocketRefusals;
    QList<RecordedRequest> m_requests;
    FakeWebSocketHub m_webSockets;
    std::unique_ptr<server::HttpServer> m_server;
    QString m_error;
};

} // namespace vesk::test
