#pragma once

#include <QNetworkProxy>
#include <QString>

namespace vesk {

// "PROXY host:port" as an HTTP proxy (CONNECT for TLS); "DIRECT" and
// anything else as no proxy.
[[nodiscard]] QNetworkProxy networkProxyForChoice(const QString& choice);

} // namespace vesk
