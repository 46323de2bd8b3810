#pragma once

#include "tools/http_server/http_response.h"

#include <QObject>
#include <QPointer>

class QTcpSocket;

namespace vesk::server {

// Writes one scripted answer to a socket, step by step on the event loop:
// delay, hold, head, body pieces, cut or end.
class ResponsePlayer : public QObject {
    Q_OBJECT
public:
    ResponsePlayer(QTcpSocket* socket, Response response, bool headRequest, bool closeRequested,
                   QObject* parent = nullptr);

    void start();
    // Continues a held answer; false when it was not held.
    bool release();
    [[nodiscard]] bool isHeld() const { return m_held; }
    [[nodiscard]] qint64 bodyBytesSent() const { return m_sent; }

Q_SIGNALS:
    void held();
    // The answer is out; keepAlive says whether the connection stays open.
    void finished(bool keepAlive);
    // The connection is about to be cut on purpose.
    void cut();

private:
    void sendHead();
    void sendBody();
    void writePiece(qint64 size);
    void finish();
    void cutWhenDrained();
    [[nodiscard]] bool hasBody() const;
    [[nodiscard]] bool closesAfter() const;

    QPointer<QTcpSocket> m_socket;
    Response m_response;
    bool m_headRequest;
    bool m_closeRequested;
    bool m_held = false;
    bool m_headSent = false;
    bool m_inBodyHoldDone = false;
    qint64 m_sent = 0;
    int m_drainPolls = 0;
};

} // namespace vesk::server
