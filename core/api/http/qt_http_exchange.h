#pragma once

#include "core/api/http/host_gate.h"
#include "core/api/http/http_headers.h"
#include "core/api/http/http_response_parser.h"
#include "core/api/http/pooled_socket.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timer_source.h"

#include <QObject>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

namespace vesk {

class HttpBodyReader;
class HttpBodySource;
class QtHttpClientCore;

// One request and its answer on a socket of our own: the head is written
// as the caller set it, the body streamed with backpressure, the answer
// read only as fast as its reader asks. Shared by the request and response
// handles; coroutines hold it by shared_ptr, never by `this`.
class QtHttpExchange final : public QObject, public std::enable_shared_from_this<QtHttpExchange> {
    Q_OBJECT
public:
    QtHttpExchange(std::weak_ptr<QtHttpClientCore> client, QByteArray method, QUrl url,
                   std::shared_ptr<HostGate::Slot> slot);
    ~QtHttpExchange() override;

    const QByteArray method;
    const QUrl url;
    HttpHeaders requestHeaders;
    std::shared_ptr<HttpBodySource> body;
    bool responseClaimed = false;

    // Connects (or reuses an idle connection) and writes the request;
    // completes when the answer's head arrived.
    static QCoro::Task<void> send(std::shared_ptr<QtHttpExchange> self);
    static QCoro::Task<std::optional<QByteArray>> next(std::shared_ptr<QtHttpExchange> self,
                                                       std::optional<qint64> idleTimeoutMicros);

    void abort(std::exception_ptr reason);
    // Drops an unread rest of the body (closing the connection).
    void cancelBody();

    [[nodiscard]] bool isFinished() const noexcept { return m_finished; }
    [[nodiscard]] bool isDone() const noexcept { return m_finished || m_failure; }
    // Body bytes the socket has passed to the system so far.
    [[nodiscard]] qint64 bytesSent() const noexcept;
    [[nodiscard]] int statusCode() const noexcept { return m_parser.statusCode(); }
    [[nodiscard]] const HttpHeaders& responseHeaders() const noexcept { return m_parser.headers(); }

private:
    void start();
    void connectSocket();
    void onEstablished();
    void pumpBody();
    void onReadable();
    void onPeerClosed();
    void onSocketError();
    // Reads what the socket holds into the parser; false when nothing was there.
    bool readSome();
    void finish();
    // A long body goes on a reader thread; false when it stays here.
    bool detachBody();
    void finishDetached(PooledSocket reusable);
    // A reused connection that the peer had closed while idle: one fresh try.
    bool retryOnFreshConnection();
    void fail(std::exception_ptr error);
    void wakeBody();
    void wakeBodyLater();
    void releaseSlot();
    void dropSocket();
    void stopReader();

    std::weak_ptr<QtHttpClientCore> m_client;
    std::shared_ptr<HostGate::Slot> m_slot;
    PooledSocket m_socket;
    HttpResponseParser m_parser;
    QByteArray m_input;
    QByteArray m_pendingBody;
    std::unique_ptr<HttpBodyReader> m_reader;
    OneShot<void> m_head;
    std::optional<OneShot<void>> m_bodyWaiter;
    TimerHandle m_connectTimer;
    std::exception_ptr m_failure;
    qint64 m_bodyHanded = 0;
    bool m_started = false;
    bool m_reused = false;
    bool m_retried = false;
    bool m_established = false;
    bool m_anyAnswerByte = false;
    bool m_headReceived = false;
    bool m_peerClosed = false;
    bool m_finished = false;
    bool m_wakePosted = false;
};

} // namespace vesk
