#pragma once

#include "core/api/http/host_gate.h"
#include "core/api/http/http_client.h"
#include "core/api/http/pooled_socket.h"
#include "core/util/async/qt_timer_source.h"

#include <QMetaObject>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class QtHttpExchange;

// What the exchanges of one client share: the per-host gate, the idle
// connections kept for reuse, and the timers.
class QtHttpClientCore {
public:
    explicit QtHttpClientCore(const HttpClientOptions& options);
    ~QtHttpClientCore();

    HttpClientOptions options;
    HostGate gate;
    QtTimerSource timers;
    bool closed = false;

    void track(const std::shared_ptr<QtHttpExchange>& exchange);
    // Aborts every live exchange with `reason`.
    void abortAll(std::exception_ptr reason);

    // An idle connection of that key that is still open, or none.
    [[nodiscard]] std::optional<PooledSocket> takeIdle(const QString& key);
    // Keeps a connection whose answer was read to the end, for the idle
    // time-out; a closed client closes it instead.
    void keepIdle(PooledSocket connection);
    void dropIdle();
    [[nodiscard]] int idleCount() const noexcept { return static_cast<int>(m_idle.size()); }

private:
    struct Idle {
        PooledSocket connection;
        TimerHandle expiry;
        QMetaObject::Connection onClosed;
        QMetaObject::Connection onBytes;
    };
    void forget(const QAbstractSocket* socket);

    std::vector<std::weak_ptr<QtHttpExchange>> m_exchanges;
    std::vector<Idle> m_idle;
};

// "scheme://host:port" as the gate counts connections.
[[nodiscard]] QString hostGateKey(const QUrl& url);

} // namespace vesk
