#include "core/api/realtime/realtime_connection_attempt.h"

#include "core/api/http/http_errors.h"
#include "core/api/http/http_overrides.h"
#include "core/util/async/next_turn.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/async/timeout_error.h"
#include "core/util/errors.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace vesk {

struct RealtimeConnectionAttempt::State {
    QUrl uri;
    HttpHeaders headers;
    std::shared_ptr<TimerSource> timers;
    bool cancelled = false;
    bool used = false;
    std::unique_ptr<QWebSocket> socket;
    OneShot<void> opened;
    TimerHandle deadline;

    // Breaks an opening under way; the socket goes on a later turn, since
    // this may run inside one of its own signals.
    void dropSocket()
    {
        if (socket) {
            socket->disconnect();
            socket->abort();
            socket.release()->deleteLater();
        }
    }

    void cancel()
    {
        cancelled = true;
        deadline.cancel();
        opened.fail(std::make_exception_ptr(StateError(QStringLiteral("realtime_connection_cancelled"))));
        dropSocket();
    }
};

namespace {

QString where(const QUrl& url)
{
    return QStringLiteral("address = ") + url.host(QUrl::FullyEncoded) + QStringLiteral(", port = ")
        + QString::number(url.port(443));
}

std::exception_ptr openingError(QAbstractSocket::SocketError code, const QString& text, const QUrl& url)
{
    using E = QAbstractSocket::SocketError;
    switch (code) {
    case E::SslHandshakeFailedError:
    case E::SslInternalError:
    case E::SslInvalidUserDataError:
        return std::make_exception_ptr(HttpTlsError(QStringLiteral("Handshake error in client (") + text + u')'));
    case E::ConnectionRefusedError:
        // Qt also reports a refused upgrade this way; its text tells which.
        return std::make_exception_ptr(HttpSocketError(QStringLiteral("Connection refused, ") + where(url)
                                                       + QStringLiteral(" (") + text + u')'));
    case E::HostNotFoundError:
        return std::make_exception_ptr(
            HttpSocketError(QStringLiteral("Failed host lookup: '") + url.host(QUrl::FullyEncoded) + u'\''));
    default:
        return std::make_exception_ptr(HttpSocketError(text + QStringLiteral(", ") + where(url)));
    }
}

void startOpening(const std::shared_ptr<RealtimeConnectionAttempt::State>& state)
{
    state->socket = std::make_unique<QWebSocket>();
    QWebSocket* socket = state->socket.get();
    // The same choice as every HTTP connection of the process, asked for
    // the wss URI itself: Qt's own factory would see only a TCP query.
    socket->setProxy(proxyForConnection(state->uri));

    std::weak_ptr<RealtimeConnectionAttempt::State> weak = state;
    // Direct: the caller resumes inside "connected", before Qt reads the
    // frames that came with the upgrade, so it can listen to the first one.
    QObject::connect(socket, &QWebSocket::connected, socket, [weak] {
        if (const auto s = weak.lock()) {
            s->opened.complete();
        }
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [weak, socket] {
        if (const auto s = weak.lock()) {
            s->opened.fail(openingError(socket->error(), socket->errorString(), s->uri));
        }
    });
    // Qt may tell the close before the error that caused it: give the error
    // a turn to speak first.
    QObject::connect(socket, &QWebSocket::disconnected, socket, [weak, socket] {
        postNextTurn(socket, [weak] {
            if (const auto s = weak.lock()) {
                s->opened.fail(std::make_exception_ptr(HttpProtocolError(
                    QStringLiteral("Connection closed before the WebSocket opened, uri = ")
                    + s->uri.toString(QUrl::FullyEncoded))));
            }
        });
    });

    QNetworkRequest request(state->uri);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const HttpHeaders::Field& field : state->headers.fields()) {
        request.setRawHeader(field.first, field.second);
    }
    socket->open(request);

    state->deadline = state->timers->schedule(RealtimeConnectionAttempt::kTimeoutMicros, [weak] {
        if (const auto s = weak.lock()) {
            s->opened.fail(std::make_exception_ptr(
                TimeoutError(QStringLiteral("realtime_connection_timeout"), RealtimeConnectionAttempt::kTimeoutMicros)));
            s->cancel();
        }
    });
}

QCoro::Task<RealtimeSocket> connectImpl(std::shared_ptr<RealtimeConnectionAttempt::State> state)
{
    if (state->cancelled) {
        throw StateError(QStringLiteral("realtime_connection_cancelled"));
    }
    if (state->used) {
        throw StateError(QStringLiteral("Realtime connection attempt already used"));
    }
    state->used = true;
    if (state->uri.scheme().toLower() != u"wss" || state->uri.host().isEmpty()) {
        throw ArgumentError(QStringLiteral("Realtime connections use wss only"));
    }
    startOpening(state);

    std::exception_ptr failure;
    try {
        QCoro::Task<void> wait = state->opened.wait();
        co_await std::move(wait);
    } catch (...) {
        failure = std::current_exception();
    }
    state->deadline.cancel();
    if (!failure && state->cancelled) {
        failure = std::make_exception_ptr(StateError(QStringLiteral("realtime_connection_cancelled")));
    }
    if (failure) {
        state->dropSocket();
        std::rethrow_exception(failure);
    }
    RealtimeSocket socket(state->socket.release());
    socket->disconnect(socket.get());
    co_return socket;
}

} // namespace

RealtimeConnectionAttempt::RealtimeConnectionAttempt(QUrl uri, HttpHeaders headers, std::shared_ptr<TimerSource> timers)
    : m_state(std::make_shared<State>())
{
    m_state->uri = std::move(uri);
    m_state->headers = std::move(headers);
    m_state->timers = timers ? std::move(timers) : std::make_shared<QtTimerSource>();
}

RealtimeConnectionAttempt::~RealtimeConnectionAttempt()
{
    if (m_state->socket) {
        m_state->cancel();
    }
}

void DeleteSocketLater::operator()(QWebSocket* socket) const
{
    if (socket) {
        socket->deleteLater();
    }
}

QCoro::Task<RealtimeSocket> RealtimeConnectionAttempt::connect()
{
    return connectImpl(m_state);
}

void RealtimeConnectionAttempt::cancel()
{
    m_state->cancel();
}

bool RealtimeConnectionAttempt::isCancelled() const
{
    return m_state->cancelled;
}

const QUrl& RealtimeConnectionAttempt::uri() const
{
    return m_state->uri;
}

const HttpHeaders& RealtimeConnectionAttempt::headers() const
{
    return m_state->headers;
}

} // namespace vesk
