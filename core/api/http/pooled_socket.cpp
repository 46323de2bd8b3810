#include "core/api/http/pooled_socket.h"

#include "core/api/http/http_wire_request.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QUrl>

namespace vesk {

namespace {

// Small enough that an unread body holds the peer back instead of piling
// up, large enough that a fast one comes in few turns of the event loop.
constexpr qint64 kReadBufferBytes = 256 * 1024;

} // namespace

void SocketDeleter::operator()(QAbstractSocket* socket) const
{
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

QString connectionKey(const QUrl& url, const QNetworkProxy& proxy)
{
    QString key = url.scheme().toLower() + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() + u':'
        + QString::number(effectivePort(url));
    if (proxy.type() != QNetworkProxy::NoProxy) {
        key += QStringLiteral(" via ") + QString::number(proxy.type()) + u' ' + proxy.hostName() + u':'
            + QString::number(proxy.port());
    }
    return key;
}

PooledSocket openSocket(const QUrl& url, const QNetworkProxy& proxy)
{
    PooledSocket pooled;
    pooled.key = connectionKey(url, proxy);
    const QString host = url.host(QUrl::FullyEncoded);
    const quint16 port = effectivePort(url);
    if (url.scheme().compare(u"https", Qt::CaseInsensitive) == 0) {
        auto* tls = new QSslSocket;
        pooled.socket.reset(tls);
        tls->setReadBufferSize(kReadBufferBytes);
        // An HTTP proxy tunnels TLS with CONNECT.
        tls->setProxy(proxy);
        tls->setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls->connectToHostEncrypted(host, port);
        return pooled;
    }
    auto* plain = new QTcpSocket;
    pooled.socket.reset(plain);
    plain->setReadBufferSize(kReadBufferBytes);
    if (proxy.type() == QNetworkProxy::HttpProxy) {
        // Plain HTTP goes to the proxy itself, naming the whole URL.
        pooled.absoluteTarget = true;
        plain->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        plain->connectToHost(proxy.hostName(), proxy.port());
        return pooled;
    }
    plain->setProxy(proxy);
    plain->connectToHost(host, port);
    return pooled;
}

} // namespace vesk
