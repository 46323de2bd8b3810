#pragma once

#include "core/api/http/http_headers.h"

#include <QByteArray>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace vesk {

class HttpBodySource;
class HttpResponse;

// Limits of one HTTP client (its own connection pool).
struct HttpClientOptions {
    qint64 connectTimeoutMicros = 20'000'000;
    qint64 idleTimeoutMicros = 45'000'000;
    // Requests in flight per host (each on its own connection); more wait.
    int maxConnectionsPerHost = 6;
};

// A request that holds a connection slot to its host and is not sent yet.
// Dropping it before the answer arrives aborts it.
class HttpRequest {
public:
    virtual ~HttpRequest();

    [[nodiscard]] virtual const QByteArray& method() const = 0;
    [[nodiscard]] virtual const QUrl& url() const = 0;
    [[nodiscard]] virtual HttpHeaders& headers() = 0;

    // A body of an exact length, streamed with that Content-Length.
    virtual void setBody(std::shared_ptr<HttpBodySource> body) = 0;
    // Bytes of the body passed to the system's socket so far.
    [[nodiscard]] virtual qint64 bytesSent() const = 0;

    // Sends the request and completes with the answer's head. Redirects are
    // never followed. Fails with HttpIoError subclasses or a TimeoutError
    // (connect time-out), or with the reason given to abort().
    [[nodiscard]] virtual QCoro::Task<std::shared_ptr<HttpResponse>> send() = 0;

    // Fails the request (and its answer's body) with `reason`, closing the
    // connection when the exchange was under way.
    virtual void abort(std::exception_ptr reason) = 0;
};

// The head of an answer and its body as a pull stream: nothing more is read
// from the connection while nobody asks for the next chunk (that is the
// pause; a long body, read on a reader thread, has at most one chunk read
// ahead), and a bounded read buffer keeps the peer waiting.
class HttpResponse {
public:
    virtual ~HttpResponse();

    [[nodiscard]] virtual int statusCode() const = 0;
    [[nodiscard]] virtual const HttpHeaders& headers() const = 0;
    // The declared Content-Length; none when absent or malformed.
    [[nodiscard]] virtual std::optional<qint64> contentLength() const = 0;

    // The next chunk, or none at the end. `idleTimeoutMicros` bounds the wait
    // for it (a TimeoutError, and the connection is dropped). Fails with the
    // exchange's I/O error.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> next(std::optional<qint64> idleTimeoutMicros) = 0;
    [[nodiscard]] virtual bool isFinished() const = 0;

    // Drops the rest of the body; the connection is closed when bytes were
    // still unread, so it never returns to the pool in a broken state.
    virtual void cancel() = 0;
    virtual void abort(std::exception_ptr reason) = 0;
};

class HttpClient {
public:
    virtual ~HttpClient();

    [[nodiscard]] virtual const HttpClientOptions& options() const = 0;

    // Waits for a connection slot to the URL's host and returns the request.
    // Callers bound the wait; a late request is dropped (aborted).
    [[nodiscard]] virtual QCoro::Task<std::shared_ptr<HttpRequest>> open(QByteArray method, QUrl url) = 0;

    // Refuses new requests. With `force`, aborts every exchange in flight
    // (an HttpProtocolError) and drops idle connections.
    virtual void close(bool force) = 0;
    [[nodiscard]] virtual bool isClosed() const = 0;
};

} // namespace vesk
