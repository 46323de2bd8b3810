#pragma once

#include "tools/http_server/http_headers.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace vesk::server {

// One answer of the server and how it is delivered. The defaults give
// a well-behaved 200 with an exact Content-Length on a kept-alive connection.
struct Response {
    // Where a held answer waits for HttpServer::releaseHeld().
    enum class Hold { None, BeforeHead, InBody };
    // How an answer breaks off after `cutAfterBytes` body bytes: Close ends
    // the connection without a TLS close_notify (FIN), Reset sends an RST.
    enum class Cut { None, Close, Reset };

    int status = 200;
    QByteArray reason{};                    // empty: the usual phrase
    HttpHeaders headers{};
    QByteArray body{};

    std::optional<qint64> contentLength{};  // a deliberately wrong length
    bool omitContentLength = false;         // body delimited by closing
    bool chunked = false;                   // Transfer-Encoding: chunked
    bool closeAfter = false;                // Connection: close, then close

    std::chrono::milliseconds delay{0};     // before the head
    Hold hold = Hold::None;
    qint64 holdAfterBytes = 0;              // body bytes sent before an InBody hold
    qint64 dripBytes = 0;                   // > 0: body sent in pieces of this size
    std::chrono::milliseconds dripInterval{20};
    Cut cut = Cut::None;
    qint64 cutAfterBytes = 0;

    [[nodiscard]] static Response text(int status, const QByteArray& body,
                                               const QByteArray& contentType = "text/plain; charset=utf-8");
    [[nodiscard]] static Response json(int status, const QByteArray& body);
    [[nodiscard]] static Response redirect(int status, const QByteArray& location);
    // Declares `declared` bytes but sends `body`, then closes.
    [[nodiscard]] static Response wrongLength(const QByteArray& body, qint64 declared);
    // Sends the head and `bytes` of the body, then cuts the connection.
    [[nodiscard]] static Response cutMidBody(const QByteArray& body, qint64 bytes, Cut how = Cut::Reset);
    // Sends nothing until released.
    [[nodiscard]] static Response held(Response response);
    [[nodiscard]] static Response dripped(const QByteArray& body, qint64 bytes, std::chrono::milliseconds interval);
};

[[nodiscard]] QByteArray reasonPhrase(int status);

} // namespace vesk::server
