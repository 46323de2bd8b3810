#pragma once

#include "core/api/http/http_overrides.h"
#include "core/util/async/timer_source.h"

#include <QMutex>
#include <QProcessEnvironment>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

// Asks the desktop program for the user's proxy settings ("getSystemProxy").
using SystemProxyQuery = std::function<QCoro::Task<QVariant>()>;

struct WindowsSystemProxyOptions {
    SystemProxyQuery query;
    std::shared_ptr<TimerSource> timers;
    // The process environment by default; read for the fallback choice.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// The process-wide HTTP overrides that follow the user's manual proxy as
// the desktop program reports it, refreshed every 15 s; without one, the
// environment's proxy variables decide. Automatic detection and proxy
// scripts are never used.
class WindowsSystemProxy final : public HttpOverrides, public std::enable_shared_from_this<WindowsSystemProxy> {
public:
    explicit WindowsSystemProxy(WindowsSystemProxyOptions options);
    ~WindowsSystemProxy() override;

    // Creates the instance, loads the settings once (at most 600 ms),
    // installs it as the current overrides and starts the refresh.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<WindowsSystemProxy>> install(WindowsSystemProxyOptions options);

    // Reads the settings again; any failure keeps the last ones. Never throws.
    [[nodiscard]] QCoro::Task<void> reload();

    // "DIRECT" or "PROXY host:port" for a new connection to `url`.
    [[nodiscard]] QString findProxyFromEnvironment(const QUrl& url, const QProcessEnvironment& environment) const;
    [[nodiscard]] QNetworkProxy proxyFor(const QUrl& url) const override;

    [[nodiscard]] QString proxy() const;
    [[nodiscard]] QString bypass() const;
    // Replaces both strings in one step.
    void applySettings(QString proxy, QString bypass);

    static constexpr qint64 kQueryTimeoutMicros = 600'000;
    static constexpr qint64 kRefreshIntervalMicros = 15'000'000;

private:
    void scheduleRefresh();

    SystemProxyQuery m_query;
    std::shared_ptr<TimerSource> m_timers;
    QProcessEnvironment m_environment;
    TimerHandle m_refresh;
    // The pair changes in one step; a connection never sees half of it.
    mutable QMutex m_mutex;
    QString m_proxy;
    QString m_bypass;
};

} // namespace vesk
