#include "core/api/http/qt_network_error_mapping.h"

#include "core/api/http/http_errors.h"
#include "core/util/async/timeout_error.h"

#include <QUrl>

namespace vesk {

namespace {

QString where(const QUrl& url)
{
    return QStringLiteral("address = ") + url.host(QUrl::FullyEncoded) + QStringLiteral(", port = ")
        + QString::number(url.port(url.scheme() == u"http" ? 80 : 443));
}

} // namespace

bool isHttpStatusError(QNetworkReply::NetworkError code) noexcept
{
    // Qt reports a 400 answer as ProtocolInvalidOperationError.
    const int value = static_cast<int>(code);
    return (value >= 201 && value <= 299) || (value >= 401 && value <= 499)
        || code == QNetworkReply::ProtocolInvalidOperationError;
}

std::exception_ptr mapQtNetworkError(QNetworkReply::NetworkError code, const QString& qtText, const QUrl& url,
                                     bool headReceived)
{
    using E = QNetworkReply::NetworkError;
    switch (code) {
    case E::ConnectionRefusedError:
        return std::make_exception_ptr(HttpSocketError(QStringLiteral("Connection refused, ") + where(url)));
    case E::HostNotFoundError:
        return std::make_exception_ptr(
            HttpSocketError(QStringLiteral("Failed host lookup: '") + url.host(QUrl::FullyEncoded) + u'\''));
    case E::TimeoutError:
        return std::make_exception_ptr(TimeoutError(QStringLiteral("Connection timed out, ") + where(url), 0));
    case E::RemoteHostClosedError:
        return std::make_exception_ptr(HttpProtocolError(
            headReceived ? QStringLiteral("Connection closed while receiving data, uri = ") + url.toString(QUrl::FullyEncoded)
                         : QStringLiteral("Connection closed before full header was received, uri = ")
                    + url.toString(QUrl::FullyEncoded)));
    case E::SslHandshakeFailedError:
        return std::make_exception_ptr(HttpTlsError(QStringLiteral("Handshake error in client (") + qtText + u')'));
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return std::make_exception_ptr(HttpSocketError(qtText + QStringLiteral(", ") + where(url)));
    default:
        return std::make_exception_ptr(HttpProtocolError(qtText + QStringLiteral(", uri = ") + url.toString(QUrl::FullyEncoded)));
    }
}

} // namespace vesk
