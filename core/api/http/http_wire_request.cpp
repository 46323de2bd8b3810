#include "core/api/http/http_wire_request.h"

#include "core/api/http/http_headers.h"

namespace vesk {

namespace {

bool framingField(const QByteArray& name)
{
    // Framing and routing belong to the transport: a caller's copy would
    // contradict what is really sent.
    return name.compare("host", Qt::CaseInsensitive) == 0 || name.compare("content-length", Qt::CaseInsensitive) == 0
        || name.compare("transfer-encoding", Qt::CaseInsensitive) == 0;
}

bool methodExpectsBody(const QByteArray& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

QByteArray requestTarget(const HttpWireRequest& request)
{
    if (request.absoluteTarget) {
        return request.url.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
    }
    QByteArray target = request.url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (request.url.hasQuery()) {
        target += '?' + request.url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

} // namespace

quint16 effectivePort(const QUrl& url)
{
    const int fallback = url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 ? 80 : 443;
    return static_cast<quint16>(url.port(fallback));
}

QByteArray hostHeaderValue(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    const int fallback = url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 ? 80 : 443;
    if (url.port(fallback) != fallback) {
        host += ':' + QByteArray::number(url.port());
    }
    return host;
}

QByteArray serializeRequestHead(const HttpWireRequest& request, const HttpHeaders& headers,
                                std::optional<qint64> bodyLength)
{
    QByteArray head;
    head.reserve(512);
    head += request.method + ' ' + requestTarget(request) + " HTTP/1.1\r\n";
    head += "Host: " + hostHeaderValue(request.url) + "\r\n";
    for (const auto& field : headers.fields()) {
        if (!framingField(field.first)) {
            head += field.first + ": " + field.second + "\r\n";
        }
    }
    if (bodyLength) {
        head += "Content-Length: " + QByteArray::number(*bodyLength) + "\r\n";
    } else if (methodExpectsBody(request.method)) {
        head += "Content-Length: 0\r\n";
    }
    head += "\r\n";
    return head;
}

} // namespace vesk
