#pragma once

#include "core/api/http/http_headers.h"

#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>

class QWebSocket;

namespace vesk {

class TimerSource;

// The socket goes on a later turn of the event loop: the caller may be
// running inside one of its signals.
struct DeleteSocketLater {
    void operator()(QWebSocket* socket) const;
};
using RealtimeSocket = std::unique_ptr<QWebSocket, DeleteSocketLater>;

// Opens the realtime WebSocket once: wss only, the caller's headers on the
// opening request, the proxy the process-wide overrides choose for the URI,
// at most 15 s for connection, TLS and upgrade, cancellable from outside
// while connecting. A socket that would open after a cancel or the time-out
// is closed instead.
class RealtimeConnectionAttempt {
public:
    // No network activity. Timers default to Qt's.
    RealtimeConnectionAttempt(QUrl uri, HttpHeaders headers, std::shared_ptr<TimerSource> timers = {});
    // Cancels a connection still being opened.
    ~RealtimeConnectionAttempt();
    RealtimeConnectionAttempt(const RealtimeConnectionAttempt&) = delete;
    RealtimeConnectionAttempt& operator=(const RealtimeConnectionAttempt&) = delete;

    // The open socket, owned by the caller from now on. The caller resumes
    // before any frame that came with the upgrade is delivered. Fails with StateError
    // "realtime_connection_cancelled" (cancelled before or during), a
    // TimeoutError "realtime_connection_timeout" (15 s), ArgumentError for a
    // URI that is not wss, or the opening's own socket, TLS or handshake error.
    [[nodiscard]] QCoro::Task<RealtimeSocket> connect();
    void cancel();

    [[nodiscard]] bool isCancelled() const;
    [[nodiscard]] const QUrl& uri() const;
    [[nodiscard]] const HttpHeaders& headers() const;

    static constexpr qint64 kTimeoutMicros = 15'000'000;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vesk
