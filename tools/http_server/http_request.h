#pragma once

#include "tools/http_server/http_headers.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <chrono>

namespace vesk::server {

// One request as the server received it.
struct Request {
    int index = -1;          // order of arrival at the service
    int connectionId = -1;   // the connection it came on
    QByteArray method{};
    QByteArray target{};       // the request target exactly as sent
    QByteArray version{};      // "HTTP/1.1"
    QByteArray rawPath{};      // the target's path, still percent-encoded
    QString path{};            // the same, decoded
    QByteArray rawQuery{};     // after "?", without it
    QUrlQuery query{};
    HttpHeaders headers{};
    QByteArray body{};         // decoded (chunked bodies joined)
    bool chunked = false;
    bool webSocketUpgrade = false;
    std::chrono::steady_clock::time_point receivedAt{}; // when the request was complete

    [[nodiscard]] QByteArray header(const QByteArray& name) const { return headers.value(name); }
};

} // namespace vesk::server
