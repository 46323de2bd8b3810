#include "tools/http_server/response_player.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace vesk::server {
namespace {

constexpr int kDrainPollMs = 2;
constexpr int kMaxDrainPolls = 2500;

// Bytes the kernel still holds for sending (an RST would drop them).
int unsentKernelBytes(QTcpSocket& socket)
{
    int unsent = 0;
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &unsent) != 0) {
        return 0;
    }
    return unsent;
}

qint64 queuedInQt(QTcpSocket& socket)
{
    qint64 queued = socket.bytesToWrite();
    if (auto* ssl = qobject_cast<QSslSocket*>(&socket)) {
        queued += ssl->encryptedBytesToWrite();
    }
    return queued;
}

} // namespace

ResponsePlayer::ResponsePlayer(QTcpSocket* socket, Response response, bool headRequest, bool closeRequested,
                               QObject* parent)
    : QObject(parent), m_socket(socket), m_response(std::move(response)), m_headRequest(headRequest),
      m_closeRequested(closeRequested)
{
}

void ResponsePlayer::start()
{
    if (m_response.delay.count() > 0) {
        QTimer::singleShot(m_response.delay, this, [this] {
            if (m_response.hold == Response::Hold::BeforeHead) {
                m_held = true;
                Q_EMIT held();
            } else {
                sendHead();
            }
        });
        return;
    }
    if (m_response.hold == Response::Hold::BeforeHead) {
        m_held = true;
        Q_EMIT held();
        return;
    }
    sendHead();
}

bool ResponsePlayer::release()
{
    if (!m_held) {
        return false;
    }
    m_held = false;
    if (m_headSent) {
        sendBody();
    } else {
        sendHead();
    }
    return true;
}

bool ResponsePlayer::hasBody() const
{
    const int status = m_response.status;
    return !m_headRequest && status >= 200 && status != 204 && status != 304;
}

bool ResponsePlayer::closesAfter() const
{
    return m_response.closeAfter || m_closeRequested || (m_response.omitContentLength && !m_response.chunked);
}

void ResponsePlayer::sendHead()
{
    if (!m_socket) {
        return;
    }
    const Response& r = m_response;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
        + (r.reason.isEmpty() ? reasonPhrase(r.status) : r.reason) + "\r\n";
    for (const auto& [name, value] : r.headers.entries()) {
        head += name + ": " + value + "\r\n";
    }
    const bool bodyAllowed = r.status >= 200 && r.status != 204 && r.status != 304;
    if (r.chunked && !r.headers.contains("Transfer-Encoding")) {
        head += "Transfer-Encoding: chunked\r\n";
    } else if (!r.chunked && bodyAllowed && !r.omitContentLength && !r.headers.contains("Content-Length")) {
        head += "Content-Length: " + QByteArray::number(r.contentLength.value_or(r.body.size())) + "\r\n";
    }
    if (closesAfter() && !r.headers.contains("Connection")) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    m_socket->write(head);
    m_headSent = true;
    sendBody();
}

void ResponsePlayer::sendBody()
{
    if (!m_socket) {
        return;
    }
    const Response& r = m_response;
    const qint64 total = hasBody() ? r.body.size() : 0;
    qint64 stop = total;
    const bool holdAhead = r.hold == Response::Hold::InBody && !m_inBodyHoldDone;
    if (holdAhead) {
        stop = std::min(stop, r.holdAfterBytes);
    }
    if (r.cut != Response::Cut::None) {
        stop = std::min(stop, r.cutAfterBytes);
    }
    if (m_sent < stop) {
        writePiece(r.dripBytes > 0 ? std::min(r.dripBytes, stop - m_sent) : stop - m_sent);
        if (m_sent < stop) {
            QTimer::singleShot(r.dripInterval, this, &ResponsePlayer::sendBody);
            return;
        }
    }
    m_socket->flush();
    if (holdAhead && m_sent == r.holdAfterBytes) {
        m_inBodyHoldDone = true;
        m_held = true;
        Q_EMIT held();
    } else if (r.cut != Response::Cut::None && m_sent == r.cutAfterBytes) {
        cutWhenDrained();
    } else {
        finish();
    }
}

void ResponsePlayer::writePiece(qint64 size)
{
    const QByteArray piece = m_response.body.mid(m_sent, size);
    if (m_response.chunked) {
        m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    } else {
        m_socket->write(piece);
    }
    m_sent += size;
    m_socket->flush();
}

void ResponsePlayer::finish()
{
    if (m_response.chunked && hasBody()) {
        m_socket->write("0\r\n\r\n");
    }
    const bool keepAlive = !closesAfter();
    Q_EMIT finished(keepAlive);
    if (!keepAlive && m_socket) {
        m_socket->disconnectFromHost();
    }
}

// Cuts only once every byte sent so far has left the kernel, so the client
// really sees a partial body and then the break.
void ResponsePlayer::cutWhenDrained()
{
    if (!m_socket) {
        return;
    }
    m_socket->flush();
    const bool drained = queuedInQt(*m_socket) == 0 && unsentKernelBytes(*m_socket) == 0;
    if (!drained && ++m_drainPolls < kMaxDrainPolls) {
        QTimer::singleShot(kDrainPollMs, this, &ResponsePlayer::cutWhenDrained);
        return;
    }
    if (m_response.cut == Response::Cut::Reset) {
        const linger hard{1, 0};
        ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    Q_EMIT cut();
    m_socket->abort();
}

} // namespace vesk::server
