#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace vesk::test {

// One request exactly as its bytes arrived.
struct RawRequest {
    int connection = -1;
    QByteArray head;                // request line and fields, up to the blank line
    QByteArray requestLine;
    QList<QByteArray> fieldLines;   // "Name: value" as sent, in order
    QByteArray body;                // by Content-Length only

    // Field names lower-cased, in order.
    [[nodiscard]] QList<QByteArray> names() const;
    [[nodiscard]] QByteArray value(const QByteArray& name) const;
};

// What the peer does with one request: write these bytes, then close,
// reset, or keep the connection (for the next request, or holding the
// client mid-answer).
struct RawAnswer {
    enum class After { Keep, Close, Reset };
    QByteArray bytes;
    After after = After::Keep;
};

// A server that speaks bytes, not HTTP: it records every request's exact
// head and answers with scripted bytes, so what a client sends and how it
// copes with any answer can be seen exactly. TLS from the test CA when a
// host is given.
class RawHttpPeer : public QObject {
    Q_OBJECT
public:
    using Script = std::function<RawAnswer(const RawRequest&)>;

    // `tlsHost` empty: plain TCP on a free port of 127.0.0.1.
    explicit RawHttpPeer(QString tlsHost = {}, QObject* parent = nullptr);
    // Listens on `tlsHost`'s address but shows the certificate of another host.
    RawHttpPeer(QString tlsHost, const QString& certificateHost, QObject* parent = nullptr);
    ~RawHttpPeer() override;

    bool start(QString* error = nullptr);
    void setScript(Script script) { m_script = std::move(script); }
    // Connections accepted from now on are never read: the client's bytes
    // pile up in the kernel until it has to wait.
    void setStalled(bool stalled) { m_stalled = stalled; }

    [[nodiscard]] quint16 port() const { return m_server->serverPort(); }
    [[nodiscard]] const QList<RawRequest>& requests() const { return m_requests; }
    [[nodiscard]] int connectionsAccepted() const { return m_accepted; }
    [[nodiscard]] int connectionsClosedByClient() const { return m_closedByClient; }

private:
    struct Connection {
        int id = 0;
        QPointer<QTcpSocket> socket;
        QByteArray input;
    };
    void accept();
    void readFrom(Connection* connection);

    QString m_tlsHost;
    std::unique_ptr<QTcpServer> m_server;
    Script m_script;
    QList<RawRequest> m_requests;
    QList<Connection*> m_connections;
    bool m_stalled = false;
    int m_accepted = 0;
    int m_closedByClient = 0;
};

} // namespace vesk::test
