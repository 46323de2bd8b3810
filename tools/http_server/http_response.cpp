#include "tools/http_server/http_response.h"

namespace vesk::server {

Response Response::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    Response response;
    response.status = status;
    response.body = body;
    response.headers.set("Content-Type", contentType);
    return response;
}

Response Response::json(int status, const QByteArray& body)
{
    return text(status, body, "application/json; charset=utf-8");
}

Response Response::redirect(int status, const QByteArray& location)
{
    Response response;
    response.status = status;
    response.headers.set("Location", location);
    return response;
}

Response Response::wrongLength(const QByteArray& body, qint64 declared)
{
    Response response = text(200, body);
    response.contentLength = declared;
    response.closeAfter = true;
    return response;
}

Response Response::cutMidBody(const QByteArray& body, qint64 bytes, Cut how)
{
    Response response = text(200, body);
    response.cut = how;
    response.cutAfterBytes = bytes;
    return response;
}

Response Response::held(Response response)
{
    response.hold = Hold::BeforeHead;
    return response;
}

Response Response::dripped(const QByteArray& body, qint64 bytes, std::chrono::milliseconds interval)
{
    Response response = text(200, body);
    response.dripBytes = bytes;
    response.dripInterval = interval;
    return response;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

} // namespace vesk::server
