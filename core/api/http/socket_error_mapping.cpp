#include "core/api/http/socket_error_mapping.h"

#include "core/api/http/http_errors.h"
#include "core/api/http/http_wire_request.h"
#include "core/util/async/timeout_error.h"

#include <QUrl>

namespace vesk {

namespace {

QString where(const QUrl& url)
{
    return QStringLiteral("address = ") + url.host(QUrl::FullyEncoded) + QStringLiteral(", port = ")
        + QString::number(effectivePort(url));
}

} // namespace

std::exception_ptr connectionClosedError(const QUrl& url, bool headReceived)
{
    return std::make_exception_ptr(HttpProtocolError(
        (headReceived ? QStringLiteral("Connection closed while receiving data, uri = ")
                      : QStringLiteral("Connection closed before full header was received, uri = "))
        + url.toString(QUrl::FullyEncoded)));
}

std::exception_ptr mapSocketError(QAbstractSocket::SocketError code, const QString& socketText, const QUrl& url,
                                  bool headReceived)
{
    using E = QAbstractSocket::SocketError;
    switch (code) {
    case E::ConnectionRefusedError:
        return std::make_exception_ptr(HttpSocketError(QStringLiteral("Connection refused, ") + where(url)));
    case E::HostNotFoundError:
        return std::make_exception_ptr(
            HttpSocketError(QStringLiteral("Failed host lookup: '") + url.host(QUrl::FullyEncoded) + u'\''));
    case E::SocketTimeoutError:
        return std::make_exception_ptr(TimeoutError(QStringLiteral("Connection timed out, ") + where(url), 0));
    case E::RemoteHostClosedError:
        return connectionClosedError(url, headReceived);
    case E::SslHandshakeFailedError:
    case E::SslInternalError:
    case E::SslInvalidUserDataError:
        return std::make_exception_ptr(HttpTlsError(QStringLiteral("Handshake error in client (") + socketText + u')'));
    default:
        // Resets, unreachable networks and proxy failures: below HTTP.
        return std::make_exception_ptr(HttpSocketError(socketText + QStringLiteral(", ") + where(url)));
    }
}

} // namespace vesk
