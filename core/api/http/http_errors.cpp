#include "core/api/http/http_errors.h"

namespace vesk {

QString HttpSocketError::toString() const
{
    return QStringLiteral("SocketException: ") + message();
}

QString HttpProtocolError::toString() const
{
    return QStringLiteral("HttpException: ") + message();
}

QString HttpTlsError::toString() const
{
    return QStringLiteral("HandshakeException: ") + message();
}

} // namespace vesk
