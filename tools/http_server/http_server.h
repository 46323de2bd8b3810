#pragma once

#include "tools/http_server/http_request.h"
#include "tools/http_server/http_response.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace vesk::server {

class HttpConnection;
class WebSocketHub;

// What the server saw of one client connection.
struct ConnectionRecord {
    int id = -1;
    bool open = true;
    bool closedByPeer = false;      // the client closed or dropped it
    bool closedMidResponse = false; // the client went while an answer was still going out
    bool webSocket = false;         // handed on to the WebSocket hub
    int requests = 0;
};

// Our small HTTP/1.1 server, with TLS when it is given a configuration. It
// reads requests one after the other on kept-alive connections, asks the
// responder for each answer and plays it as the Response describes (also on
// purpose badly: hold, drip, cut, wrong length). A WebSocket upgrade goes to
// the hub, unless the upgrade refusal hook answers it. Everything runs on
// the thread's event loop.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<Response(const Request&)>;
    using UpgradeRefusal = std::function<std::optional<Response>(const Request&)>;

    struct Options {
        QHostAddress address = QHostAddress::LocalHost;
        quint16 port = 443;                    // 0: any free port
        std::optional<QSslConfiguration> tls{}; // none: plain HTTP
        qsizetype maxBodyBytes = qsizetype(512) * 1024 * 1024;
        // Answered to a request that cannot be read, then the connection closes.
        Response badRequest = Response::text(400, "bad request\n");
        // Answered to a body over maxBodyBytes, then the connection closes.
        Response tooLarge = Response::text(413, "payload too large\n");
    };

    HttpServer(Options options, Responder responder, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens; false (with errorString()) when it cannot.
    bool start();
    [[nodiscard]] QString errorString() const { return m_error; }
    [[nodiscard]] QHostAddress address() const { return m_options.address; }
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] bool tls() const { return m_options.tls.has_value(); }

    // Upgrades go here (none: they are answered 404).
    void setWebSocketHub(WebSocketHub* hub) { m_hub = hub; }
    void setUpgradeRefusal(UpgradeRefusal refusal) { m_upgradeRefusal = std::move(refusal); }
    // Called with every complete request before it is answered.
    void setRequestObserver(std::function<void(const Request&)> observer) { m_observer = std::move(observer); }

    // Every held answer continues.
    void releaseHeld();
    [[nodiscard]] int heldCount() const;
    // Answers that went into a hold so far (released or not).
    [[nodiscard]] int holdsReached() const { return m_holdsReached; }

    [[nodiscard]] int requestCount() const { return m_requestCount; }
    [[nodiscard]] const QList<ConnectionRecord>& connections() const { return m_connectionRecords; }
    [[nodiscard]] int connectionsOpened() const { return int(m_connectionRecords.size()); }
    [[nodiscard]] int connectionsClosed() const;
    [[nodiscard]] int openConnections() const { return connectionsOpened() - connectionsClosed(); }
    [[nodiscard]] int maxOpenConnections() const { return m_maxOpen; }
    [[nodiscard]] int tlsFailures() const { return m_tlsFailures; }
    // Drops every open connection from the server side.
    void abortConnections();

Q_SIGNALS:
    void requestReceived(int index);
    void connectionOpened(int id);
    void connectionClosed(int id);
    void responseHeld();

private:
    friend class HttpConnection;
    void onNewConnection();
    void record(Request& request);
    [[nodiscard]] Response responseFor(const Request& request) { return m_responder(request); }
    [[nodiscard]] std::optional<Response> upgradeRefusal(const Request& request);
    [[nodiscard]] bool canUpgrade() const { return m_hub != nullptr; }
    void handOverWebSocket(int connectionId, QTcpSocket* socket);
    void noteHeld();
    void noteClosed(int id, bool byPeer, bool midResponse);
    [[nodiscard]] QList<HttpConnection*> liveConnections() const;
    [[nodiscard]] const Options& options() const { return m_options; }

    Options m_options;
    Responder m_responder;
    UpgradeRefusal m_upgradeRefusal;
    std::function<void(const Request&)> m_observer;
    WebSocketHub* m_hub = nullptr;
    std::unique_ptr<QTcpServer> m_server;
    QString m_error;
    QList<ConnectionRecord> m_connectionRecords;
    int m_requestCount = 0;
    int m_maxOpen = 0;
    int m_tlsFailures = 0;
    int m_holdsReached = 0;
};

} // namespace vesk::server
