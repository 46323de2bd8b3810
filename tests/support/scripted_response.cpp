#include "tests/support/scripted_response.h"

namespace vesk::test {

ScriptedResponse ScriptedResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    ScriptedResponse response;
    response.status = status;
    response.body = body;
    response.headers.set("Content-Type", contentType);
    return response;
}

ScriptedResponse ScriptedResponse::json(int status, const QByteArray& body)
{
    return text(status, body, "application/json; charset=utf-8");
}

ScriptedResponse ScriptedResponse::redirect(int status, const QByteArray& location)
{
    ScriptedResponse response;
    response.status = status;
    response.headers.set("Location", location);
    return response;
}

ScriptedResponse ScriptedResponse::wrongLength(const QByteArray& body, qint64 declared)
{
    ScriptedResponse response = text(200, body);
    response.contentLength = declared;
    response.closeAfter = true;
    return response;
}

ScriptedResponse ScriptedResponse::cutMidBody(const QByteArray& body, qint64 bytes, Cut how)
{
    ScriptedResponse response = text(200, body);
    response.cut = how;
    response.cutAfterBytes = bytes;
    return response;
}

ScriptedResponse ScriptedResponse::held(ScriptedResponse response)
{
    response.hold = Hold::BeforeHead;
    return response;
}

ScriptedResponse ScriptedResponse::dripped(const QByteArray& body, qint64 bytes, std::chrono::milliseconds interval)
{
    ScriptedResponse response = text(200, body);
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

} // namespace vesk::test
