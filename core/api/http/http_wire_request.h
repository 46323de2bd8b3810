#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace vesk {

class HttpHeaders;

// The head of an HTTP/1.1 request exactly as it goes on the wire: the
// caller's fields in their order, plus Host and, when a body goes along,
// its Content-Length. Nothing else is added.
struct HttpWireRequest {
    QByteArray method;
    QUrl url;
    // Absolute form ("http://host/path"), for a plain request through an HTTP proxy.
    bool absoluteTarget = false;
};

// Methods that carry a body by meaning get "Content-Length: 0" when they
// have none, so servers never wait for one or answer 411.
[[nodiscard]] QByteArray serializeRequestHead(const HttpWireRequest& request, const HttpHeaders& headers,
                                              std::optional<qint64> bodyLength);

// "host" or "host:port" when the port is not the scheme's default; IPv6
// literals in brackets, names in their ASCII form.
[[nodiscard]] QByteArray hostHeaderValue(const QUrl& url);

// The URL's port, else 80 for http and 443 for https.
[[nodiscard]] quint16 effectivePort(const QUrl& url);

} // namespace vesk
