#include "core/api/http/qt_http_exchange.h"

#include "core/api/http/counting_upload_device.h"
#include "core/api/http/http_body_source.h"
#include "core/api/http/http_errors.h"
#include "core/api/http/qt_http_client_core.h"
#include "core/api/http/qt_network_error_mapping.h"
#include "core/util/async/cancellation_token.h"
#include "core/util/async/timeout_error.h"

#include <QNetworkRequest>

namespace vesk {

namespace {

// Kept small so an unread body holds the peer back instead of piling up.
constexpr qint64 kReadBufferBytes = 64 * 1024;
constexpr qint64 kChunkBytes = 64 * 1024;

} // namespace

QtHttpExchange::QtHttpExchange(std::weak_ptr<QtHttpClientCore> client, QByteArray requestMethod, QUrl requestUrl,
                               std::shared_ptr<HostGate::Slot> slot)
    : method(std::move(requestMethod)), url(std::move(requestUrl)), m_client(std::move(client)),
      m_slot(std::move(slot))
{
}

QtHttpExchange::~QtHttpExchange()
{
    m_connectTimer.cancel();
    if (m_reply) {
        m_reply->disconnect(this);
        if (!m_reply->isFinished()) {
            m_reply->abort();
        }
        m_reply->deleteLater();
    }
}

QtHttpClientCore* QtHttpExchange::client() const
{
    return m_client.lock().get();
}

qint64 QtHttpExchange::bytesSent() const
{
    return m_upload != nullptr ? m_upload->bytesRead() : 0;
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

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                         static_cast<int>(std::max<qint64>(1, core->options.idleTimeoutMicros / 1'000'000)));
    request.setTransferTimeout(0);
    for (const auto& field : requestHeaders.fields()) {
        request.setRawHeader(field.first, field.second);
    }
    // Qt would otherwise ask for gzip and inflate it, and every length check
    // would count the wrong bytes.
    request.setRawHeader("Accept-Encoding", "identity");

    if (body) {
        m_upload = new CountingUploadDevice(body, this);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        m_reply = core->manager->sendCustomRequest(request, method, m_upload);
    } else {
        m_reply = core->manager->sendCustomRequest(request, method);
    }
    m_reply->setReadBufferSize(kReadBufferBytes);

    connect(m_reply, &QNetworkReply::metaDataChanged, this, &QtHttpExchange::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &QtHttpExchange::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &QtHttpExchange::onFinished);
    connect(m_reply, &QNetworkReply::requestSent, this, &QtHttpExchange::onConnected);
    connect(m_reply, &QNetworkReply::encrypted, this, &QtHttpExchange::onConnected);
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0) {
            onConnected();
        }
    });
    connect(m_reply, &QObject::destroyed, this, [this] {
        fail(std::make_exception_ptr(HttpProtocolError(QStringLiteral("HTTP client was destroyed"))));
    });

    const qint64 connectTimeout = core->options.connectTimeoutMicros;
    m_connectTimer = core->timers.schedule(connectTimeout, [this, connectTimeout] {
        if (!m_headReceived && !isDone()) {
            abort(std::make_exception_ptr(TimeoutError(QStringLiteral("Connection timed out"), connectTimeout)));
        }
    });
}

void QtHttpExchange::onConnected()
{
    m_connectTimer.cancel();
}

void QtHttpExchange::onMetaData()
{
    // Waking a waiter may drop the last reference: stay alive to the end.
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (m_headReceived || !m_reply) {
        return;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return;
    }
    m_connectTimer.cancel();
    m_headReceived = true;
    m_status = status.toInt();
    for (const auto& pair : m_reply->rawHeaderPairs()) {
        m_responseHeaders.add(pair.first, pair.second);
    }
    m_head.complete();
}

void QtHttpExchange::onReadyRead()
{
    // Waking a waiter may drop the last reference: stay alive to the end.
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (!m_headReceived) {
        onMetaData();
    }
    wakeBody();
}

void QtHttpExchange::onFinished()
{
    // Waking a waiter may drop the last reference: stay alive to the end.
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    m_connectTimer.cancel();
    if (!m_reply) {
        return;
    }
    const QNetworkReply::NetworkError code = m_reply->error();
    if (!m_headReceived) {
        onMetaData();
    }
    if (code != QNetworkReply::NoError && !(m_headReceived && isHttpStatusError(code))) {
        fail(m_failure ? m_failure : mapQtNetworkError(code, m_reply->errorString(), url, m_headReceived));
        return;
    }
    if (!m_headReceived) {
        fail(std::make_exception_ptr(HttpProtocolError(QStringLiteral("Connection closed before full header was received"))));
        return;
    }
    m_finished = true;
    releaseSlot();
    wakeBody();
}

void QtHttpExchange::fail(std::exception_ptr error)
{
    // Waking a waiter may drop the last reference: stay alive to the end.
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (!m_failure) {
        m_failure = error;
    }
    m_connectTimer.cancel();
    m_head.fail(m_failure);
    releaseSlot();
    wakeBody();
}

void QtHttpExchange::abort(std::exception_ptr reason)
{
    // Aborting finishes the reply at once, which may wake the last holder.
    const std::shared_ptr<QtHttpExchange> keepAlive = weak_from_this().lock();
    if (m_failure) {
        return;
    }
    if (m_finished) {
        // Already complete: only the unread rest goes.
        m_failure = reason;
        wakeBody();
        return;
    }
    m_failure = reason;
    if (m_reply && !m_reply->isFinished()) {
        // Closes the connection: its answer is not read to the end.
        m_reply->abort();
    }
    fail(reason);
}

void QtHttpExchange::cancelBody()
{
    if (isDone()) {
        if (m_reply && m_reply->isOpen()) {
            m_reply->readAll();
        }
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

void QtHttpExchange::releaseSlot()
{
    m_slot.reset();
    if (const auto core = m_client.lock(); core && core->closed) {
        core->dropIdleConnectionsWhenQuiet();
    }
}

QCoro::Task<std::optional<QByteArray>> QtHttpExchange::next(std::shared_ptr<QtHttpExchange> self,
                                                            std::optional<qint64> idleTimeoutMicros)
{
    for (;;) {
        if (self->m_failure) {
            std::rethrow_exception(self->m_failure);
        }
        // An aborted reply's device is closed and reading it only warns.
        if (self->m_reply && self->m_reply->isOpen() && self->m_reply->bytesAvailable() > 0) {
            QByteArray chunk = self->m_reply->read(kChunkBytes);
            if (!chunk.isEmpty()) {
                co_return chunk;
            }
        }
        if (self->m_finished) {
            co_return std::nullopt;
        }
        if (!self->m_started || !self->m_reply) {
            throw StateError(QStringLiteral("Response body read before the answer"));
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
