#pragma once

#include "core/api/http/host_gate.h"
#include "core/api/http/http_client.h"
#include "core/util/async/qt_timer_source.h"

#include <QNetworkAccessManager>

#include <memory>
#include <vector>

namespace vesk {

class QtHttpExchange;

// What the exchanges of one Qt client share: the access manager (its own
// connection pool and HTTP thread), the per-host gate and the timers.
class QtHttpClientCore {
public:
    explicit QtHttpClientCore(const HttpClientOptions& options);
    ~QtHttpClientCore();

    HttpClientOptions options;
    std::unique_ptr<QNetworkAccessManager> manager;
    HostGate gate;
    QtTimerSource timers;
    bool closed = false;

    void track(const std::shared_ptr<QtHttpExchange>& exchange);
    // Aborts every live exchange with `reason`.
    void abortAll(std::exception_ptr reason);
    // Drops idle pooled connections once nothing is in flight.
    void dropIdleConnectionsWhenQuiet();

private:
    std::vector<std::weak_ptr<QtHttpExchange>> m_exchanges;
};

// "scheme://host:port" as the gate counts connections.
[[nodiscard]] QString hostGateKey(const QUrl& url);

} // namespace vesk
