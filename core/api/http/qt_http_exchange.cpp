#include "core/api/http/qt_http_exchange.h"

#include "core/api/http/http_body_reader.h"
#include "core/api/http/http_body_source.h"
#include "core/api/http/http_errors.h"
#include "core/api/http/http_overrides.h"
#include "core/api/http/http_wire_request.h"
#include "core/api/http/qt_http_client_core.h"
#include "core/api/http/socket_error_mapping.h"
#include "core/util/async/cancellation_token.h"
#include "core/util/async/timeout_error.h"

#include <QAbstractSocket>
#include <QSslSocket>

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
// The most one read takes from the socket: what is ready, so a fast
// peer's body comes in few large chunks and a slow one's is not held back.
constexpr qint64 kReadBytes = 256 * 1024;
// What the socket may hold unsent before the body source is read again.
constexpr qint64 kWriteAheadBytes = 256 * 1024;

bool isHead(const QByteArray& method)
{
    return method == "HEAD";
}

// Bytes the socket still holds, TLS records included: a TLS socket's own
// count drops to zero as soon as it has encrypted, not when the bytes left.
qint64 unsentBytes(const QAbstractSocket* socket)
{
    qint64 pending = socket->bytesToWrite();
    if (const auto* tls = qobject_cast<const QSslSocket*>(socket)) {
        pending += tls->encryptedBytesToWrite();
    }
    return pending;
}

} // namespace

QtHttpExchange::QtHttpExchange(std::weak_ptr<QtHttpClientCore> client, QByteArray requestMethod, QUrl requestUrl,
                               std::shared_ptr<HostGate::Slot> slot)
    : method(std::move(requestMethod)), url(std::move(requestUrl)), m_client(std::move(client)),
      m_slot(std::move(slot)), m_parser(isHead(method))
{
}

QtHttpExchange::~QtHttpExchange()
{
    m_connectTimer.cancel();
    dropSocket();
}

qint64 QtHttpExchange::bytesSent() const noexcept
{
    const qint64 unsent = m_socket.socket ? unsentBytes(m_socket.socket.get()) : 0;
    // The head went first, so what is still unsent is the body's tail.
    return std::max<qint64>(0, m_bodyHanded - unsent);
}

QCoro::Task<void> QtHttpExchange::send(std::shared_ptr<QtHttpExchange> self)
{
    if (self->m_started) {
        throw StateError(QStringLiteral("Request already sent"));
    }
    self->start();
    co_await self->m_head.wait();
}

void QtHttpExchange::start()
{
    m_started = true;
    if (m_failure) {
        m_head.fail(m_failure);
        return;
    }
    const auto core = m_client.lock();
    if (!core || core->closed) {
        fail(std::make_exception_ptr(HttpProtocolError(QStringLiteral("HTTP client is closed"))));
        return;
    }
    // Header values are checked when they are set; a body of unknown size
    // cannot be framed by its length.
    if (body && body->size() < 0) {
        fail(std::make_exception_ptr(ArgumentError(QStringLiteral("Request body has no length"))));
        return;
    }
    const QNetworkProxy proxy = proxyForConnection(url);
    if (std::optional<PooledSocket> idle = core->takeIdle(connectionKey(url, proxy))) {
        m_socket = std::move(*idle);
        m_reused = true;
    } else {
        m_socket = openSocket(url, proxy);
    }
    connectSocket();
    if (m_reused) {
        onEstablished();
    }
}

void QtHttpExchange::connectSocket()
{
    QAbstractSocket* socket = m_socket.socket.get();
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        connect(tls, &QSslSocket::encrypted, this, &QtHttpExchange::onEstablished);
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &QtHttpExchange::pumpBody);
    } else {
        connect(socket, &QAbstractSocket::connected, this, &QtHttpExchange::onEstablished);
    }
    connect(socket, &QAbstractSocket::bytesWritten, this, &QtHttpExchange::pumpBody);
    connect(socket, &QAbstractSocket::readyRead, this, &QtHttpExchange::onReadable);
    connect(socket, &QAbstractSocket::disconnected, this, &QtHttpExchange::onPeerClosed);
    connect(socket, &QAbstractSocket::errorOccurred, this, &QtHttpExchange::onSocketError);

    if (m_reused) {
        return;
    }
    const auto core = m_client.lock();
    const qint64 connectTimeout = core->options.connectTimeoutMicros;
    m_connectTimer = core->timers.schedule(connectTimeout, [this, connectTimeout] {
        if (!m_established && !isDone()) {
            abort(std::make_exception_ptr(TimeoutError(QStringLiteral("Connection timed out"), connectTimeout)));
        }
    });
}

void QtHttpExchange::onEstablished()
{
    if (m_established || isDone()) {
        return;
    }
    m_established = true;
    m_connectTimer.cancel();
    HttpWireRequest wire{method, url, m_socket.absoluteTarget};
    const QByteArray head
        = serializeRequestHead(wire, requestHeaders, body ? std::optional<qint64>(body->size()) : std::nullopt);
    m_socket.socket->write(head);
    pumpBody();
}

void QtHttpExchange::pumpBody()
{
    // A final answer ends the upload: the peer has decided already.
    if (!body || !m_established || isDone() || m_headReceived || !m_socket.socket) {
        return;
    }
    QAbstractSocket* socket = m_socket.socket.get();
    const qint64 total = body->size();
    while (m_bodyHanded < total && unsentBytes(socket) < kWriteAheadBytes) {
        QByteArray chunk(static_cast<qsizetype>(std::min(kChunkBytes, total - m_bodyHanded)), Qt::Uninitialized);
        const qint64 got = body->read(chunk.data(), chunk.size());
        if (got <= 0) {
            // A short body would make the declared length lie.
            abort(std::make_exception_ptr(HttpProtocolError(
                got < 0 ? QStringLiteral("Request body could not be read")
                        : QStringLiteral("Request body ended before its declared length"))));
            return;
        }
        chunk.truncate(static_cast<qsizetype>(got));
        m_bodyHanded += got;
        socket->write(chunk);
    }
}

bool QtHttpExchange::readSome()
{
    QAbstractSocket* socket = m_socket.socket.get();
    if (!socket || socket->bytesAvailable() <= 0) {
        return false;
    }
    // Sized to what is there: read(n) allocates all n up front.
    QByteArray bytes = socket->read(std::min(socket->bytesAvailable(), kReadBytes));
    if (bytes.isEmpty()) {
        return false;
    }
    m_anyAnswerByte = true;
    if (m_input.isEmpty()) {
        m_input = std::move(bytes);
    } else {
        m_input += bytes;
    }
    try {
        m_parser.feed(m_input, m_pendingBody);
    } catch (...) {
        abort(std::current_exception());
        return false;
    }
    return true;
}

void QtHttpExchange::onReadable()
{
    // Waking a waiter may drop the last reference: stay alive to the end.
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (isDone()) {
        return;
    }
    if (m_headReceived) {
        // The body is read only as fast as its reader asks.
        wakeBodyLater();
        return;
    }
    while (!m_parser.headComplete() && readSome()) {
    }
    if (isDone() || !m_parser.headComplete()) {
        return;
    }
    m_headReceived = true;
    if (m_parser.isComplete()) {
        finish();
    }
    m_head.complete();
}

void QtHttpExchange::onPeerClosed()
{
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (isDone()) {
        return;
    }
    m_peerClosed = true;
    if (!m_headReceived) {
        onReadable();
        if (isDone() || m_headReceived) {
            wakeBody();
            return;
        }
        if (retryOnFreshConnection()) {
            return;
        }
        fail(connectionClosedError(url, false));
        return;
    }
    wakeBody();
}

void QtHttpExchange::onSocketError()
{
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (isDone() || !m_socket.socket) {
        return;
    }
    const QAbstractSocket::SocketError code = m_socket.socket->error();
    if (code == QAbstractSocket::RemoteHostClosedError) {
        // Buffered bytes may still complete the answer.
        onPeerClosed();
        return;
    }
    if (!m_headReceived && retryOnFreshConnection()) {
        return;
    }
    fail(mapSocketError(code, m_socket.socket->errorString(), url, m_headReceived));
}

bool QtHttpExchange::retryOnFreshConnection()
{
    if (!m_reused || m_retried || m_anyAnswerByte || (body && !body->rewind())) {
        return false;
    }
    const auto core = m_client.lock();
    if (!core || core->closed) {
        return false;
    }
    m_retried = true;
    m_reused = false;
    m_established = false;
    m_peerClosed = false;
    m_bodyHanded = 0;
    dropSocket();
    m_socket = openSocket(url, proxyForConnection(url));
    connectSocket();
    return true;
}

void QtHttpExchange::finish()
{
    m_finished = true;
    m_connectTimer.cancel();
    const auto core = m_client.lock();
    const bool uploadDone = !body || m_bodyHanded == body->size();
    if (core && m_parser.connectionReusable() && uploadDone && m_input.isEmpty() && !m_peerClosed
        && m_socket.socket && m_socket.socket->state() == QAbstractSocket::ConnectedState) {
        m_socket.socket->disconnect(this);
        core->keepIdle(std::move(m_socket));
        m_socket = PooledSocket();
    } else {
        dropSocket();
    }
    releaseSlot();
}

bool QtHttpExchange::detachBody()
{
    QAbstractSocket* socket = m_socket.socket.get();
    const bool uploadDone = !body || m_bodyHanded == body->size();
    if (!socket || m_peerClosed || !uploadDone || !m_input.isEmpty()
        || m_parser.remainingBody() < HttpBodyReader::kMinBodyBytes
        || socket->state() != QAbstractSocket::ConnectedState || unsentBytes(socket) > 0) {
        return false;
    }
    const std::weak_ptr<QtHttpExchange> weak = weak_from_this();
    m_reader = std::make_unique<HttpBodyReader>(std::exchange(m_socket, PooledSocket()), m_parser.remainingBody(),
                                                m_parser.keepsConnection(), url, this, [weak] {
        if (const auto live = weak.lock()) {
            live->wakeBody();
        }
    });
    return true;
}

void QtHttpExchange::finishDetached(PooledSocket reusable)
{
    m_reader.reset();
    m_finished = true;
    m_connectTimer.cancel();
    const auto core = m_client.lock();
    if (core && reusable.socket && reusable.socket->state() == QAbstractSocket::ConnectedState) {
        core->keepIdle(std::move(reusable));
    }
    releaseSlot();
}

void QtHttpExchange::fail(std::exception_ptr error)
{
    // Waking a waiter may drop the last reference: stay alive to the end.
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (!m_failure) {
        m_failure = error;
    }
    m_connectTimer.cancel();
    dropSocket();
    m_head.fail(m_failure);
    releaseSlot();
    wakeBody();
}

void QtHttpExchange::abort(std::exception_ptr reason)
{
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (m_failure) {
        return;
    }
    if (m_finished) {
        // Already complete: only the unread rest goes.
        m_failure = reason;
        m_pendingBody.clear();
        wakeBody();
        return;
    }
    fail(reason);
}

void QtHttpExchange::cancelBody()
{
    if (isDone()) {
        m_pendingBody.clear();
        return;
    }
    abort(std::make_exception_ptr(CancelledError(QStringLiteral("Response body cancelled"))));
}

void QtHttpExchange::wakeBody()
{
    if (m_bodyWaiter) {
        OneShot<void> waiter = *m_bodyWaiter;
        m_bodyWaiter.reset();
        waiter.complete();
    }
}

void QtHttpExchange::wakeBodyLater()
{
    // A TLS socket announces each record as it decrypts it: woken at once, the
    // reader would take the body a record at a time. Woken once the turn is
    // over, it takes all that arrived together.
    if (!m_bodyWaiter || m_wakePosted) {
        return;
    }
    m_wakePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakePosted = false;
            const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
            wakeBody();
        },
        Qt::QueuedConnection);
}

void QtHttpExchange::releaseSlot()
{
    m_slot.reset();
}

void QtHttpExchange::dropSocket()
{
    // An answer not read to the end leaves the connection unusable: it closes.
    stopReader();
    m_socket = PooledSocket();
}

void QtHttpExchange::stopReader()
{
    if (m_reader) {
        m_reader->stop();
        m_reader.reset();
    }
}

QCoro::Task<std::optional<QByteArray>> QtHttpExchange::next(std::shared_ptr<QtHttpExchange> self,
                                                            std::optional<qint64> idleTimeoutMicros)
{
    for (;;) {
        if (self->m_failure) {
            std::rethrow_exception(self->m_failure);
        }
        if (!self->m_pendingBody.isEmpty()) {
            co_return std::exchange(self->m_pendingBody, QByteArray());
        }
        if (self->m_finished) {
            co_return std::nullopt;
        }
        if (!self->m_headReceived) {
            throw StateError(QStringLiteral("Response body read before the answer"));
        }
        if (self->m_reader || self->detachBody()) {
            HttpBodyReader::Take took = self->m_reader->take();
            if (took.chunk) {
                co_return std::move(took.chunk);
            }
            if (took.failure) {
                self->fail(took.failure);
                continue;
            }
            if (took.ended) {
                self->finishDetached(std::move(took.reusable));
                continue;
            }
        } else {
            if (self->readSome()) {
                if (self->m_parser.isComplete()) {
                    self->finish();
                }
                continue;
            }
            if (self->m_failure) {
                continue;
            }
            if (self->m_peerClosed) {
                try {
                    self->m_parser.finishInput();
                } catch (const HttpProtocolError&) {
                    self->fail(connectionClosedError(self->url, true));
                    continue;
                }
                self->finish();
                continue;
            }
        }
        OneShot<void> waiter;
        self->m_bodyWaiter = waiter;
        TimerHandle idle;
        if (idleTimeoutMicros) {
            const auto core = self->m_client.lock();
            if (!core) {
                throw HttpProtocolError(QStringLiteral("HTTP client was destroyed"));
            }
            const qint64 limit = *idleTimeoutMicros;
            std::weak_ptr<QtHttpExchange> weak = self;
            idle = core->timers.schedule(limit, [weak, limit] {
                if (const auto live = weak.lock()) {
                    live->abort(std::make_exception_ptr(
                        TimeoutError(QStringLiteral("Response body idle timeout"), limit)));
                }
            });
        }
        co_await waiter.wait();
        idle.cancel();
    }
}

} // namespace vesk
