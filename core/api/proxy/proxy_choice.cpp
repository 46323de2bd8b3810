#include "core/api/proxy/proxy_choice.h"

#include <QUrl>

namespace vesk {

QNetworkProxy networkProxyForChoice(const QString& choice)
{
    const QNetworkProxy none(QNetworkProxy::NoProxy);
    if (!choice.startsWith(QStringLiteral("PROXY "))) {
        return none;
    }
    // "host:port" and "[v6]:port" read the same way as a URL authority.
    const QUrl address(QStringLiteral("http://") + choice.mid(6), QUrl::StrictMode);
    const int port = address.port();
    if (!address.isValid() || address.host().isEmpty() || port < 1 || port > 65535) {
        return none;
    }
    return QNetworkProxy(QNetworkProxy::HttpProxy, address.host(QUrl::FullyEncoded), static_cast<quint16>(port));
}

} // namespace vesk
